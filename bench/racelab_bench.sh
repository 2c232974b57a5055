#!/usr/bin/env bash
# Measures racelab and prints the figures the README gives, each with what
# it measured:
#   - the time and peak memory of each exploration, of locks, and what
#     explore --svg adds;
#   - the runs a second of `racelab run` and the share of galmee's runs that
#     printed what mutu never can, one run at a time and two at a time at a
#     pseudo-terminal, and through a pipe and into a file;
#   - explain on every distinct racy output of N runs of galmee at a
#     pseudo-terminal, one at a time: how many it explained, the most
#     preemptions any needed, the time per output (median and largest) and
#     the largest peak memory;
#   - play's keys a second in its scripted mode at 200x50.
#
#   bench/racelab_bench.sh [path/to/racelab] [N]        (N: 5000 by default)
#
# Expects GNU time (/usr/bin/time). Figures depend on what else the machine
# does; run it on an idle one.
set -euo pipefail

racelab=${1:-build/arraydemo/racelab}
captured=${2:-5000}
[ -x "$racelab" ] || { echo "no racelab at $racelab; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Wall time and peak resident size of a command; its report in $scratch/out.
measure() {
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" > "$scratch/out" 2> /dev/null || true
    read -r seconds kib < "$scratch/time"
    printf '%-58s %8s s %6s MiB\n' "$*" "$seconds" "$((kib / 1024))"
}

echo "racelab, $(nproc) cores, $(date -u +%Y-%m-%d)"
measure "$racelab" explore
grep -E '^ +(0|<= [0-9]) ' "$scratch/out" | head -3
measure "$racelab" explore --svg "$scratch/pictures"
measure "$racelab" explore mutu
grep -E 'lock allows|whole space' "$scratch/out"
measure "$racelab" locks

for how in "" "--jobs 2" "--pipe" "--file"; do
    # shellcheck disable=SC2086
    measure "$racelab" run galmee 1000 $how
    grep -E 'runs a second|printed what' "$scratch/out"
done
measure "$racelab" run mutu 1000
grep -E 'runs a second' "$scratch/out"

echo "explain, on the distinct racy outputs of $captured runs of galmee at a pseudo-terminal:"
"$racelab" run galmee "$captured" --keep "$scratch/kept" > "$scratch/run" 2> /dev/null || true
grep -E 'runs a second|printed what' "$scratch/run"
explained=0
failed=0
: > "$scratch/times"
: > "$scratch/preemptions"
for output in "$scratch"/kept/*.txt; do
    # The outputs that mutu's lock allows need no explaining here.
    if "$racelab" explain mutu "$output" > /dev/null 2>&1; then
        continue
    fi
    if /usr/bin/time -f '%e %M' -o "$scratch/time" "$racelab" explain "$output" > "$scratch/out" 2>&1; then
        explained=$((explained + 1))
        sed -n 's/.*schedule of \([0-9]*\) preemption.*/\1/p' "$scratch/out" | head -1 >> "$scratch/preemptions"
    else
        failed=$((failed + 1))
        echo "  not explained: $output: $(head -1 "$scratch/out")"
    fi
    cat "$scratch/time" >> "$scratch/times"
done
echo "  $explained racy outputs explained, $failed not"
sort -n "$scratch/preemptions" | tail -1 | sed 's/^/  most preemptions needed: /'
sort -n -k1 "$scratch/times" | awk '{ t[NR] = $1; if ($2 + 0 > m) m = $2 + 0 }
    END { if (NR) printf "  seconds per output: median %s, largest %s; largest peak memory %d MiB\n",
                         t[int((NR + 1) / 2)], t[NR], m / 1024 }'

# Each key replays the run and draws the screen; the game's start (its own
# exploration for the challenges) is measured apart and taken off.
# Keys that switch worker at every step, so that every key is a preemption
# and the run is replayed to it; a restart every 400 keys.
keys=$(for _ in 1 2 3 4 5; do printf 'sm%.0s' $(seq 200); printf r; done)
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$racelab" play --keys "$1" --size 200x50 > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
alone=$(elapsed "?")
played=$(elapsed "$keys")
awk -v n=${#keys} -v a="$alone" -v p="$played" \
    'BEGIN { printf "play at 200x50: %d keys in %.2f s after a start of %.2f s: %d keys a second, %.2f ms a key\n",
                    n, p - a, a, n / (p - a), 1000 * (p - a) / n }'
