#!/usr/bin/env bash
# Times filox against one read of the same file and against wc, and prints
# the figures side by side.
#
#   bench/filox_bench.sh [-n RUNS] [-s] [-p] [path/to/filox]
#
#   -n RUNS  runs of each command (11 by default)
#   -s       also time filox's count at other read sizes (filox_variants)
#   -p       also time each counting path this processor has (filox_variants),
#            and each path's passes with no read (count_passes)
#
# Makes, in a scratch directory: a 512 MiB text of repeated licence texts, a
# CR LF copy of it, and a 256 MiB file holding one word. Warms the page cache,
# then runs, in turn and RUNS times over: filox; `dd bs=128k` of the file to
# /dev/null; read_blocks, a program of filox's own build that reads the file
# in 128 KiB blocks as filox's workers do and does nothing else; `wc -l`; and
# `wc -lw`. Prints each one's median, fastest and slowest wall time, its peak
# resident size, and filox's time over each other's. The counts are checked
# against wc's.
#
# read_blocks is the measure of one read for a filox that does not run
# natively: a 32-bit build runs under qemu-i386, dd does not. The bench
# programs are not built by default:
#   cmake --build build --target read_blocks filox_variants count_passes
# (likewise build-i686).
#
# Expects GNU coreutils, awk and GNU time (/usr/bin/time). Timings depend on
# what else the machine does: the load average is printed before and after.
set -euo pipefail

runs=11
sizes=no
paths=no
while getopts n:sp option; do
    case $option in
    n) runs=$OPTARG ;;
    s) sizes=yes ;;
    p) paths=yes ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
filox=${1:-build/counter/filox}
bench_dir=$(dirname "$filox")/../bench
read_blocks=$bench_dir/read_blocks
variants=$bench_dir/filox_variants
passes=$bench_dir/count_passes
[ -x "$filox" ] || { echo "no filox at $filox; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
for program in "$read_blocks" $([ "$sizes$paths" != nono ] && echo "$variants") \
    $([ "$paths" = yes ] && echo "$passes"); do
    [ -x "$program" ] || {
        echo "no $program: cmake --build $(dirname "$filox")/.. --target read_blocks filox_variants count_passes" >&2
        exit 2
    }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

text=$scratch/text.txt
crlf=$scratch/text-crlf.txt
word=$scratch/word.txt
licences=(/usr/share/common-licenses/{GPL-3,Apache-2.0,Artistic,LGPL-2.1})
target=$((512 * 1024 * 1024))
cat "${licences[@]}" > "$scratch/unit"
unit_size=$(stat -c %s "$scratch/unit")
for ((i = 0; i < target / unit_size; i++)); do cat "$scratch/unit"; done > "$text"
sed 's/$/\r/' "$text" > "$crlf"
head -c $((256 * 1024 * 1024)) /dev/zero | tr '\0' 'w' > "$word"

# Milliseconds of one run of the command, its output to /dev/null.
milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# The median, fastest and slowest of the numbers on standard input, in
# seconds from microseconds.
spread() {
    sort -n | awk '{ v[NR] = $1 / 1e6 }
        END { printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# Peak resident size in KiB of one run.
peak_of() {
    /usr/bin/time -f '%M' -o "$scratch/peak" "$@" > /dev/null 2>&1
    cat "$scratch/peak"
}

# compare NAME LABEL COMMAND... [-- LABEL COMMAND...]...: runs the commands in
# turn, RUNS rounds, and prints a row for each, with the first one's time
# over each other's.
compare() {
    local name=$1
    shift
    local labels=() commands=() current=()
    local label=$1
    shift
    for word in "$@" --; do
        if [ "$word" = -- ]; then
            labels+=("$label")
            commands+=("$(printf '%q ' "${current[@]}")")
            current=()
            label=
        elif [ -z "$label" ]; then
            label=$word
        else
            current+=("$word")
        fi
    done
    local times=()
    for i in "${!commands[@]}"; do times+=(""); done
    for ((r = 0; r < runs; r++)); do
        for i in "${!commands[@]}"; do
            times[i]+=" $(eval milliseconds "${commands[i]}")"
        done
    done
    echo "== $name, $runs runs each in turn"
    printf '  %-34s %8s %8s %8s %10s %11s\n' "seconds" median fastest slowest "peak KiB" \
        "$(cut -c1-5 <<< "${labels[0]}") / it"
    local first
    for i in "${!commands[@]}"; do
        read -r median fastest slowest < <(tr ' ' '\n' <<< "${times[i]}" | grep . | spread)
        [ "$i" -eq 0 ] && first=$median
        printf '  %-34s %8s %8s %8s %10s %11s\n' "${labels[i]}" "$median" "$fastest" "$slowest" \
            "$(eval peak_of "${commands[i]}")" \
            "$(awk -v a="$first" -v b="$median" 'BEGIN { printf "%.3f", a / b }')"
    done
}

check_counts() {
    local file=$1
    local counted expected
    counted=$("$filox" "$file" | awk '{ print $1, $4 }')
    # wc counts a last line without a line feed only as words; filox as a line.
    expected=$(wc -lw < "$file" | awk -v closed="$(tail -c 1 "$file" | wc -l)" '{ print $2, $1 + 1 - closed }')
    if [ "$counted" = "$expected" ]; then
        echo "  counts: $counted (words, lines), as wc's"
    else
        echo "  counts: filox $counted, wc $expected: DIFFERENT" >&2
        exit 1
    fi
}

echo "filox $filox, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), load average before:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
for file in "$text" "$crlf" "$word"; do
    cat "$file" > /dev/null  # warm the page cache
done
for entry in "text:$text" "text, CR LF line ends:$crlf" "one word, no line feed:$word"; do
    name=${entry%%:*}
    file=${entry#*:}
    compare "$name ($(stat -c %s "$file" | awk '{ printf "%.0f", $1 / 1048576 }') MiB)" \
        filox "$filox" "$file" -- \
        "dd bs=128k" dd if="$file" of=/dev/null bs=128k -- \
        "read_blocks (one read, 128 KiB)" "$read_blocks" "$file" -- \
        "wc -l" wc -l "$file" -- \
        "wc -lw" wc -lw "$file"
    check_counts "$file"
done

if [ "$sizes" = yes ]; then
    arguments=()
    for kib in 16 32 64 128 256 512 1024 4096; do
        arguments+=("reads of $kib KiB" "$variants" "$text" "$kib" --)
    done
    compare "text, filox's count at each read size" "${arguments[@]::${#arguments[@]}-1}"
fi
if [ "$paths" = yes ]; then
    arguments=()
    for path in plain SSE2 AVX2 AVX-512; do
        if "$variants" /dev/null 1 "$path" > /dev/null 2>&1; then
            arguments+=("$path" "$variants" "$text" 128 "$path" --)
        fi
    done
    compare "text, filox's count on each counting path" "${arguments[@]::${#arguments[@]}-1}"
    echo "== each counting path's passes, with no read"
    "$passes" "$text" "$crlf"
fi
echo "load average after:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
