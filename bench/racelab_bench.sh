#!/usr/bin/env bash
# Measures racelab and prints the figures: the time and peak memory of each
# exploration, the runs a second of `racelab run galmee` at a pseudo-terminal,
# and the time of `racelab explain` on outputs that need 1 and 3 preemptions.
#
#   bench/racelab_bench.sh [path/to/racelab] [k3]
#
# With "k3" it also explores every schedule with 3 preemptions (11 million
# schedules; minutes, on every core). Expects GNU time (/usr/bin/time).
set -euo pipefail

racelab=${1:-build/arraydemo/racelab}
[ -x "$racelab" ] || { echo "no racelab at $racelab; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Wall time and peak resident size of a command; its own report in $scratch/out.
measure() {
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" > "$scratch/out" 2> /dev/null || true
    read -r seconds kib < "$scratch/time"
    printf '%-52s %8s s %8s MiB\n' "$*" "$seconds" "$((kib / 1024))"
}

echo "racelab, $(nproc) cores"
measure "$racelab" explore unguarded --preemptions 2
grep -E '^ +(0|<= [0-9]) ' "$scratch/out" | head -4
measure "$racelab" explore guarded
grep -E 'lock allows|whole space' "$scratch/out"
if [ "${2:-}" = k3 ]; then
    measure "$racelab" explore unguarded --preemptions 3
    grep -E '^ +<= 3 ' "$scratch/out" | head -1
fi

measure "$racelab" run galmee 1000
grep -E 'runs a second' "$scratch/out"

printf '%s\r\n' \
    'Unsortiertes Array:  345 765 23 123 465 67MultiplyThread gestartet: ' \
    'Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568' \
    ' 32768 153856 119296 5357568' \
    'Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568' \
    > "$scratch/one.txt"
printf '%s\r\n' \
    'Unsortiertes Array:  MultiplyThread gestartet: 345' \
    'Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 119296 5357568' \
    ' 3133440 47104 15744 29760 137216 32768 153856 119296 5357568' \
    'Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 3133440 5357568' \
    > "$scratch/three.txt"
measure "$racelab" explain "$scratch/one.txt"
grep -E 'printed by a schedule' "$scratch/out"
measure "$racelab" explain "$scratch/three.txt"
grep -E 'printed by a schedule' "$scratch/out"
