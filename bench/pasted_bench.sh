#!/usr/bin/env bash
# Times racelab explain on pasted texts of several runs: the distinct
# outputs that N real runs of galmee printed at a pseudo-terminal (racelab
# run N --keep), taken K at a time and pasted three ways: cmd runs in a code
# fence (blanks at line ends lost), a terminal logger's session quoted in a
# mail reply, and every run of blanks made one. Prints, for each form, how
# many texts were told whole (exit status 0), the seconds a run took at the
# median and at most, and the largest peak memory of one explain.
#
#   bench/pasted_bench.sh [N] [K]     N: 1000 runs; K: 5 runs a text
#
# Expects the release build in build/ and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1000}
per_text=${2:-5}
racelab=build/arraydemo/racelab
[ -x "$racelab" ] || { echo "no $racelab; build the release preset first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian: time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$racelab" run galmee "$runs" --keep "$scratch/kept" > /dev/null
mapfile -t outputs < <(ls "$scratch/kept"/*.txt | sort -V)

fenced_cmd() {
    printf 'It differs each time:\n\n```\n'
    for output in "$@"; do
        printf 'C:\\Users\\lea\\threads>galmee.exe\r\n'
        sed 's/ *\r$/\r/' "$output"
        printf '\r\n'
    done
    printf 'C:\\Users\\lea\\threads>\n```\n'
}

quoted_log() {
    {
        printf 'Script started on 2026-12-13 18:21:40+00:00\n'
        for output in "$@"; do
            printf '\e[?2004h\e]0;lea@host: ~/threads\a\e[01;32mlea@host\e[00m:~/threads$ ./galmee\r\n\e[?2004l\r'
            sed 's/\r$/\r\r/' "$output"
        done
        printf 'Script done on 2026-12-13 18:21:46+00:00\n'
    } | sed 's/^/> /'
}

collapsed() {
    cat "$@" | tr -s ' '
}

printf '%-28s %7s %14s %14s %10s\n' form told 'a run, median' 'a run, most' memory
for form in fenced_cmd quoted_log collapsed; do
    told=0 texts=0 most_kb=0
    : > "$scratch/seconds"
    for ((first = 0; first < ${#outputs[@]}; first += per_text)); do
        group=("${outputs[@]:first:per_text}")
        "$form" "${group[@]}" > "$scratch/text"
        texts=$((texts + 1))
        if /usr/bin/time -f '%e %M' -o "$scratch/time" "$racelab" explain galmee "$scratch/text" \
            > /dev/null 2>&1; then
            told=$((told + 1))
        fi
        # GNU time puts a line before its own when the command fails.
        read -r s kb < <(tail -1 "$scratch/time")
        awk -v s="$s" -v n="${#group[@]}" 'BEGIN { printf "%.3f\n", s / n }' >> "$scratch/seconds"
        [ "$kb" -gt "$most_kb" ] && most_kb=$kb
    done
    sort -n "$scratch/seconds" > "$scratch/sorted"
    median=$(awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' "$scratch/sorted")
    most=$(tail -1 "$scratch/sorted")
    printf '%-28s %3d/%-3d %12.3f s %12.3f s %7d KB\n' "$form" "$told" "$texts" "$median" "$most" \
        "$most_kb"
done
