#!/usr/bin/env bash
# Times racelab on the lessons beyond the array: explore of each program
# (every schedule there is), and explain of every distinct output that N
# real runs of each program printed (racelab run N --keep). Prints, for each
# program, explore's seconds and peak memory, and how many outputs explain
# found a schedule for, with the largest seconds and peak memory of one.
#
#   bench/lessons_bench.sh [N]     N: 200 runs of each program
#
# Expects the release build in build/ and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-200}
racelab=build/arraydemo/racelab
[ -x "$racelab" ] || { echo "no $racelab; build the release preset first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian: time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '%-7s %10s %10s   %-9s %12s %12s\n' program explore memory explained 'explain max' memory
for program in kreuz reihe spalt ganz falls weck warte; do
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$racelab" explore "$program" > /dev/null
    read -r explore_s explore_kb < "$scratch/time"
    "$racelab" run "$program" "$runs" --keep "$scratch/$program" > /dev/null
    found=0 all=0 most_s=0 most_kb=0
    for output in "$scratch/$program"/*.txt; do
        all=$((all + 1))
        if /usr/bin/time -f '%e %M' -o "$scratch/time" "$racelab" explain "$program" "$output" \
            > /dev/null 2>&1; then
            found=$((found + 1))
        fi
        read -r s kb < "$scratch/time"
        most_s=$(awk -v a="$most_s" -v b="$s" 'BEGIN { print (b > a ? b : a) }')
        [ "$kb" -gt "$most_kb" ] && most_kb=$kb
    done
    printf '%-7s %8.2f s %7d KB   %4d/%-4d %10.2f s %9d KB\n' "$program" "$explore_s" \
        "$explore_kb" "$found" "$all" "$most_s" "$most_kb"
done
