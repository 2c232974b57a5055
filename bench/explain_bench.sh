#!/usr/bin/env bash
# Measures racelab explain on outputs that galmee printed and on outputs of
# random schedules, and prints, for each set, the figures the README gives:
# the distinct outputs, how many were explained (exit 0), the most
# preemptions any schedule found needed, the seconds per output (median,
# largest, and how many took over 2 s) and the largest peak memory of one
# explain.
#
# The captures, N runs each, one run at a time at a pseudo-terminal
# (racelab run --keep):
#   idle     the native build
#   loaded   the native build while two busy loops run beside it
#   pinned   the native build pinned to one CPU, two busy loops beside it
#   i686     the 32-bit x86 Linux build under qemu-user (built into
#            build-i686 when missing; needs tools/setup.sh --ci)
# and the outputs of N random schedules with 5 to 30 preemptions, half of
# them anywhere and half where the workers take turns at almost every step
# (build/bench/random_outputs).
#
#   bench/explain_bench.sh [N] [sets...]     N: 1000; sets: all of them
#
# Expects GNU time (/usr/bin/time). Explaining is timed one output at a
# time; what else the machine does shows in the figures.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1000}
shift || true
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(idle loaded pinned i686 random)
racelab=build/arraydemo/racelab
[ -x "$racelab" ] || { echo "no $racelab; build the release preset first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian: time)" >&2; exit 2; }

scratch=$(mktemp -d)
busy=()
stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done
    busy=()
}
trap 'stop_busy; rm -rf "$scratch"' EXIT
start_busy() {
    for _ in 1 2; do
        (while :; do :; done) &
        busy+=($!)
    done
}

# explain_all NAME DIR: explains each file in DIR and prints the figures.
explain_all() {
    local name=$1 dir=$2 explained=0 missed=0 most=0 k
    : > "$scratch/times"
    for output in "$dir"/*.txt; do
        if /usr/bin/time -f '%e %M' -o "$scratch/time" "$racelab" explain "$output" \
            > "$scratch/out" 2>&1; then
            explained=$((explained + 1))
            k=$(sed -n 's/.* with a schedule of \([0-9]*\) preemption.*/\1/p' "$scratch/out" | head -1)
            [ "${k:-0}" -gt "$most" ] && most=$k
        else
            missed=$((missed + 1))
            echo "  not explained: $output: $(head -1 "$scratch/out")"
        fi
        cat "$scratch/time" >> "$scratch/times"
    done
    sort -n -k1 "$scratch/times" | awk -v name="$name" -v all=$((explained + missed)) \
        -v explained="$explained" -v most="$most" '
        { t[NR] = $1; if ($2 + 0 > m) m = $2 + 0; if ($1 + 0 > 2) slow++ }
        END {
            printf "%-8s %6d distinct  %6d explained  most preemptions %3d  " \
                   "seconds median %.2f largest %.2f (%d over 2 s)  peak %d MiB\n",
                   name, all, explained, most, t[int((NR + 1) / 2)], t[NR], slow, m / 1024
        }'
}

# capture NAME [PREFIX...] -- [RUN OPTIONS...]: N runs of galmee, kept.
capture() {
    local name=$1
    shift
    local prefix=()
    while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
    shift
    "${prefix[@]}" "$racelab" run galmee "$runs" --keep "$scratch/$name" "$@" > "$scratch/run" 2>&1 ||
        true
    grep -E 'printed what|runs a second' "$scratch/run" | sed "s/^/  $name: /" || true
}

echo "racelab explain, $(nproc) cores, $(date -u +%Y-%m-%d), $runs runs or schedules a set"
for set in "${sets[@]}"; do
    case "$set" in
    idle)
        capture idle --
        ;;
    loaded)
        start_busy
        capture loaded --
        stop_busy
        ;;
    pinned)
        start_busy
        capture pinned taskset -c 0 --
        stop_busy
        ;;
    i686)
        if [ ! -x build-i686/arraydemo/galmee ]; then
            cmake -S . -B build-i686 -G Ninja \
                -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake > /dev/null
            cmake --build build-i686 --target galmee > /dev/null
        fi
        capture i686 -- --program build-i686/arraydemo/galmee
        ;;
    random)
        cmake --build --preset release --target random_outputs > /dev/null
        mkdir -p "$scratch/random"
        build/bench/random_outputs "$runs" 1 "$scratch/random"
        ;;
    *)
        echo "unknown set $set" >&2
        exit 2
        ;;
    esac
    explain_all "$set" "$scratch/$set"
done
