#!/usr/bin/env bash
# Times `racelab explore galmee --preemptions K` of two builds side by side,
# each run in turn so that both see the same machine, and checks that both
# print the same counts: schedules, outputs and damage, line for line, with
# only the line of time and memory left out.
#
#   bench/explore_bench.sh OLD NEW [K] [ROUNDS]      (K 3, ROUNDS 3)
#
# OLD and NEW are racelab binaries, for instance one built in a worktree of
# an earlier commit (git worktree add ../old COMMIT; cmake --preset release
# there). Prints each round's wall seconds and peak memory, then the median
# of each and their ratio. Expects GNU time (/usr/bin/time); run it on an
# idle machine.
set -euo pipefail

old=${1:?OLD racelab}
new=${2:?NEW racelab}
k=${3:-3}
rounds=${4:-3}
for racelab in "$old" "$new"; do
    [ -x "$racelab" ] || { echo "no racelab at $racelab" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME BINARY: one explore, its counts kept, its time appended.
run() {
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$2" explore galmee --preemptions "$k" \
        > "$scratch/$1.out"
    grep -v 'peak memory' "$scratch/$1.out" > "$scratch/$1.counts"
    read -r seconds kib < "$scratch/time"
    echo "$seconds" >> "$scratch/$1.seconds"
    printf '%-4s round %d: %7.2f s %6d MiB\n' "$1" "$round" "$seconds" "$((kib / 1024))"
}

for round in $(seq "$rounds"); do
    run old "$old"
    run new "$new"
    cmp -s "$scratch/old.counts" "$scratch/new.counts" ||
        { echo "the two builds print different counts:" >&2;
          diff "$scratch/old.counts" "$scratch/new.counts" >&2; exit 1; }
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
old_median=$(median "$scratch/old.seconds")
new_median=$(median "$scratch/new.seconds")
grep -E '^ +(0|<= [0-9]) ' "$scratch/new.out"
awk -v o="$old_median" -v n="$new_median" -v k="$k" 'BEGIN {
    printf "explore galmee --preemptions %s, same counts: old %.2f s, new %.2f s (median), new/old %.2f\n", k, o, n, n / o }'
