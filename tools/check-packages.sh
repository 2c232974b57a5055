#!/usr/bin/env bash
# Makes the packages and proves them on this machine: the install tree and
# its manual pages; the .deb, checked by lintian, installed with dpkg, its
# programs and pages used from the system's paths, and removed again; the
# Windows zips, the 64-bit filox.exe run under Wine.
#
# Runs after the release build (build/) is made; builds the Windows presets
# if they are not built yet. Installs and removes the package filox-suite,
# so it needs root. Needs lintian, man-db, unzip and wine64.
set -euo pipefail
cd "$(dirname "$0")/.."

package=filox-suite
programs=(filox mutu galmee kreuz reihe spalt ganz falls weck warte)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail()
{
    echo "FAILED: $*" >&2
    exit 1
}

# Counts a small CR LF file with the filox given and compares the line.
printf 'one two\r\nthree\r\n' > "$scratch/notes.txt"
printf '3\tWorte und 2 Saetze in notes.txt\r\n' > "$scratch/expected.txt"
check_filox()
{
    (cd "$scratch" && "$@" notes.txt > counted.txt) || fail "$* exited with $?"
    cmp "$scratch/expected.txt" "$scratch/counted.txt" || fail "$* counted wrong"
}

# The warnings man reports while rendering a page, as lintian asks for them.
check_manual_page()
{
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "$1: $warnings"
}

echo "== install tree"
root="$scratch/root"
cmake --install build --prefix "$root" > /dev/null
for program in "${programs[@]}"; do
    [ -x "$root/bin/$program" ] || fail "bin/$program not installed"
done
for program in "$root"/bin/*; do
    page="$root/share/man/man1/$(basename "$program").1.gz"
    [ -f "$page" ] || fail "no manual page for $(basename "$program")"
    check_manual_page "$page"
    zgrep -q "^\.TH .* \"$package $version\" " "$page" ||
        fail "$page does not name version $version in its header"
done
for document in README.md LICENSE copyright changelog.gz; do
    [ -f "$root/share/doc/$package/$document" ] || fail "share/doc/$package/$document missing"
done
check_filox "$root/bin/filox"
ls -R "$root"

echo "== .deb"
cpack --preset release
deb="build/${package}_${version}_$(dpkg --print-architecture).deb"
listing=$(tar -tzf "build/$package-$version-Linux.tar.gz")
grep -q "/bin/filox$" <<< "$listing" || fail "the .tar.gz holds no bin/filox"
dpkg-deb --info "$deb"
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

trap 'dpkg -r "$package" > /dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
dpkg -i "$deb"
hash -r
[ "$(command -v filox)" = /usr/bin/filox ] || fail "filox is not /usr/bin/filox on PATH"
check_filox filox
for program in "${programs[@]}"; do
    [ "$(man -w "$program")" = "/usr/share/man/man1/$program.1.gz" ] ||
        fail "man does not find the page of $program"
done
man filox | grep -q 'filox - count the words and the lines' || fail "man filox shows no page"
dpkg -r "$package"
hash -r
if dpkg -s "$package" > /dev/null 2>&1; then
    fail "$package is still known to dpkg after dpkg -r"
fi
for path in /usr/bin/filox /usr/share/man/man1/filox.1.gz "/usr/share/doc/$package"; do
    [ ! -e "$path" ] || fail "$path is left after dpkg -r"
done
echo "installed, used and removed cleanly"

echo "== Windows zips"
for preset in win64 win32; do
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset"
    cpack --preset "$preset"
    unzip -q -d "$scratch/$preset" "build-$preset/$package-$version-$preset.zip"
    unpacked="$scratch/$preset/$package-$version-$preset"
    ls -l "$unpacked"
    for program in "${programs[@]}"; do
        [ -f "$unpacked/$program.exe" ] || fail "$preset zip holds no $program.exe"
    done
    for document in README.txt LICENSE.txt; do
        if grep -q -v $'\r$' "$unpacked/$document"; then
            fail "$preset zip: $document has a line without CR LF"
        fi
    done
done
# The prefix that tools/windows-tests.sh made, if it ran.
export WINEPREFIX="$PWD/build-win64/wineprefix"
mkdir -p "$WINEPREFIX"
check_filox "$PWD/cmake/wine64-run.sh" "$scratch/win64/$package-$version-win64/filox.exe"
echo "the win64 filox.exe counts under Wine"
