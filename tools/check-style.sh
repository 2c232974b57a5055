#!/usr/bin/env bash
# Checks every C++ source against .clang-format and .clang-tidy, prints what
# each would change or finds, and exits 1 if either finds anything.
#
#   tools/check-style.sh [build-dir]
#
# clang-tidy reads the compile database of a configured native build (by
# default build/, as made by "cmake --preset release"). Needs clang-format
# and clang-tidy 14.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "== clang-format: ${#sources[@]} files"
unformatted=()
for source in "${sources[@]}"; do
    clang-format --style=file "$source" |
        diff -u --label "$source" --label "$source (formatted)" "$source" - ||
        unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "clang-format would change: ${unformatted[*]}"
fi

if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure a build first" >&2
    exit 1
fi
mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' \
                         "$build/compile_commands.json" | sort -u)

echo "== clang-tidy: ${#units[@]} translation units"
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
status=0
printf '%s\0' "${units[@]}" |
    xargs -0 -n 1 -P 2 clang-tidy -p "$build" --quiet > "$findings" 2>&1 || status=$?
# Only the findings, not the counts of warnings left out in system headers.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$findings" || true

[ ${#unformatted[@]} -eq 0 ] && [ "$status" -eq 0 ]
