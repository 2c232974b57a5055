#!/usr/bin/env bash
# How mutu's and galmee's outputs fall at a real terminal, one run at a time
# as at a prompt: each program is run N times under script(1), whose
# pseudo-terminal is the program's standard output, and M times in a tmux
# pane of 80x24. For mutu it counts the runs whose multiply block came
# first; for galmee, the runs whose lines begin in an order that no locked
# run prints, or whose array lines mix (what mutu never prints).
#
#   bench/terminal_shares.sh [build/arraydemo] [N] [M]
#
# Needs script (util-linux) and tmux.
set -euo pipefail

programs=${1:-build/arraydemo}
runs=${2:-200}
paneRuns=${3:-24}
for tool in script tmux; do
    command -v $tool > /dev/null || { echo "needs $tool" >&2; exit 2; }
done
scratch=$(mktemp -d)
server=terminal-shares-$$
trap 'tmux -L "$server" kill-server 2> /dev/null || true; rm -rf "$scratch"' EXIT

# Reads outputs separated by lines "--", and counts for each program.
count() {
    awk -v program="$1" '
        function judge() {
            if (index(text, "Array") == 0) { text = ""; return }
            runs++
            if (program == "mutu") {
                if (text ~ /^MultiplyThread gestartet: *\nArray \(Multiply\)/) first++
            } else {
                u = index(text, "Unsortiertes Array:"); m = index(text, "Array (Multiply):")
                s = index(substr(text, u + 3), "Sortiertes Array:") + u + 2
                mixed = 0
                n = split(text, lines, "\n")
                for (i = 1; i <= n; i++) {
                    c = gsub(/Array/, "Array", lines[i])
                    if (c > 1) mixed = 1
                }
                if ((u < m && m < s) || mixed) racy++
            }
            text = ""
        }
        /^--$/ { judge(); next }
        { gsub(/\r/, ""); text = text $0 "\n" }
        END {
            judge()
            if (program == "mutu") printf "mutu: the multiply block came first in %d of %d runs\n", first, runs
            else printf "galmee: %d of %d runs printed lines in an order, or mixed lines, that mutu never prints\n", racy, runs
        }'
}

for program in mutu galmee; do
    echo "== $program, $runs runs one at a time under script(1)"
    for _ in $(seq "$runs"); do
        script -q -e -c "$programs/$program" /dev/null
        echo "--"
    done > "$scratch/$program.script"
    count $program < "$scratch/$program.script"

    echo "== $program, $paneRuns runs one at a time in a tmux pane"
    # A session for each program: killing the server's last one would end
    # the server, and the next program's session could reach it on its way out.
    tmux -L "$server" new-session -d -s "$program" -x 80 -y 24 \
        "for i in \$(seq $paneRuns); do $programs/$program; echo --; done; tmux -L $server wait-for -S done; sleep 60"
    tmux -L "$server" wait-for done
    # The pane's whole history, wrapped lines joined.
    tmux -L "$server" capture-pane -p -J -S - -t "$program" > "$scratch/$program.pane"
    count $program < "$scratch/$program.pane"
done
