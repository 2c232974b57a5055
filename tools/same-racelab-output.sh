#!/usr/bin/env bash
# Runs the same racelab commands with two builds and compares what they
# print, byte for byte, with the figures that change from run to run (times,
# memory, states searched, runs a second) blanked: a change that is meant to
# leave racelab's answers alone shows here as no difference.
#
#   tools/same-racelab-output.sh OLD_BUILD NEW_BUILD [OUT_DIR]
#
# Each build directory is a release build (cmake --preset release): its
# arraydemo/racelab is run. The stand-in programs that `run --program`
# judges come from NEW_BUILD's tests (tests/racy_galmee, tests/forbidden_mutu).
# Prints the differences, if any, and exits 1 when there are some.
set -euo pipefail
cd "$(dirname "$0")/.."

old=${1:?usage: tools/same-racelab-output.sh OLD_BUILD NEW_BUILD [OUT_DIR]}
new=${2:?usage: tools/same-racelab-output.sh OLD_BUILD NEW_BUILD [OUT_DIR]}
out=${3:-$(mktemp -d)}
old=$(realpath "$old")
new=$(realpath "$new")
seeds=tests/fuzz/explain_seeds
keys=tests/play
racy=$new/tests/racy_galmee
forbidden=$new/tests/forbidden_mutu
for program in "$old/arraydemo/racelab" "$new/arraydemo/racelab" "$racy" "$forbidden"; do
    [ -x "$program" ] || { echo "no $program; build first" >&2; exit 2; }
done

# The figures that differ between any two runs.
blank() {
    sed -E -e 's/[0-9]+(\.[0-9]+)? s\b/T s/g' \
        -e 's/[0-9]+(\.[0-9]+)? MiB/M MiB/g' \
        -e 's/[0-9,]+ (states?) searched/N \1 searched/g' \
        -e 's/[0-9,]+ runs a second/N runs a second/g' \
        -e 's/on [0-9]+ threads?/on N threads/g' \
        -e "s#$new/##g" -e "s#$(pwd)/##g"
}

# run NAME ARGS...: racelab's standard output, standard error and exit
# status, for each build, into OUT/old/NAME and OUT/new/NAME.
run() {
    local name=$1
    shift
    for side in old new; do
        local build=$old
        [ "$side" = new ] && build=$new
        local dir=$out/$side
        mkdir -p "$dir/svg-$name"
        local status=0
        (cd "$dir/svg-$name" && "$build/arraydemo/racelab" "$@") \
            > "$dir/$name.out" 2> "$dir/$name.err" < /dev/null || status=$?
        echo "exit $status" >> "$dir/$name.out"
        blank < "$dir/$name.out" > "$dir/$name.txt" && rm "$dir/$name.out"
        blank < "$dir/$name.err" > "$dir/$name.stderr" && rm "$dir/$name.err"
        rmdir "$dir/svg-$name" 2> /dev/null || true
    done
}

here=$(pwd)
run help help
for command in explore run explain play locks; do run "help-$command" help "$command"; done
run no-command
run unknown-command frobnicate
run bad-option explore --preemptions 9
run bad-lock explore --lock nosuch

run explore-galmee explore
run explore-mutu explore mutu
run explore-late explore --lock late
run explore-k1-pictures explore --preemptions 1 --svg pictures
run explore-mutu-pictures explore mutu --lock doubling+swap --preemptions 1 --svg pictures
run locks locks

for seed in "$seeds"/*.txt; do
    name=$(basename "$seed" .txt)
    run "explain-galmee-$name" explain "$here/$seed" --svg picture.svg
    run "explain-mutu-$name" explain mutu "$here/$seed"
done
for lock in late announce two-locks doubling+swap pass+doubling; do
    run "explain-$lock" explain "$here/$seeds/terminal_copy.txt" --lock "$lock"
done
run explain-directory explain "$here/$seeds"
run explain-missing explain "$here/no-such-file.txt"
run explain-binary explain "$new/arraydemo/racelab"

for keyfile in "$keys"/*.keys; do
    name=$(basename "$keyfile" .keys)
    run "play-$name" play --key-file "$here/$keyfile"
    run "play-$name-wide" play --key-file "$here/$keyfile" --size 200x50
    run "play-$name-mutu" play mutu --key-file "$here/$keyfile" --size 100x30
done
for script in mmmSSSSSSSSS 'mmm?' 'c' 'cccc' 'smSM12u' 'ssssssssssssssssssssssmmmmmmmmmmmmmm' 'mmm12w' 'zq'; do
    run "play-keys-$script" play --keys "$script" --save schedule.txt
    run "play-keys-$script-mutu" play mutu --keys "$script" --size 120x40
    run "play-keys-$script-late" play --lock late --keys "$script" --size 160x45
done
run play-keys-two-locks play --lock two-locks --keys 'smsmsmSMSM1' --size 90x30

printf 'program galmee\nlock none\nfirst multiply\npreemptions 3 217\n' > "$out/lost.schedule"
printf 'program mutu\nlock whole\nfirst sort\npreemptions 40\n' > "$out/mutu.schedule"
printf 'program galmee\nlock none\nfirst nobody\n' > "$out/bad.schedule"
for schedule in lost mutu bad; do
    run "explain-schedule-$schedule" explain --schedule "$out/$schedule.schedule" --svg picture.svg
done

run run-racy run galmee 20 --program "$racy" --explain 1 --show 1 --keep kept
run run-racy-pipe run galmee 10 --pipe --program "$racy"
run run-forbidden run mutu 10 --program "$forbidden" --explain 1
run run-galmee-as-mutu run mutu 5 --file --program "$racy"

if diff -r "$out/old" "$out/new"; then
    echo "The same output from both builds ($(find "$out/new" -type f | wc -l) files, in $out)."
else
    echo "The builds differ (both outputs are in $out)." >&2
    exit 1
fi
