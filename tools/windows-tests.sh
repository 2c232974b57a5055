#!/usr/bin/env bash
# Builds the Windows console programs with the MinGW-w64 cross compilers and
# runs the whole test suite on both builds under Wine: the 64-bit one under
# 64-bit Wine, the 32-bit one under 32-bit Wine, which runs through qemu-i386
# where the kernel runs no 32-bit code.
#
# Needs g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix, wine64, and for
# the 32-bit build what tools/setup-32bit.sh sets up.
set -euo pipefail
cd "$(dirname "$0")/.."

export WINEDEBUG=-all
unset DISPLAY
prefixes=()
stop_servers() {
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2> /dev/null || true
    done
}
trap stop_servers EXIT

# windows_suite BITS TOOLCHAIN WINEARCH WINE...: builds in build-winBITS
# and runs its tests. Each build has a prefix of its own and a server that
# stays up between the tests (or each test would wait seconds for one), and
# the prefix is made once before any test runs, or the first tests may hang
# while Wine sets it up. Failures under Wine often show as hangs: every run
# has a time limit. A test that runs out of time gets one more try: 32-bit
# Wine under qemu hung once in twelve runs of the whole suite on a loaded
# machine, in a test whose programs then ran some 2 000 times each without
# a hang. A hang of our own code would still fail here when it comes back,
# and in the Linux suites, which never retry.
windows_suite() {
    local bits=$1 toolchain=$2 arch=$3
    shift 3
    local build="build-win$bits"
    echo "== $bits-bit Windows build, tests under Wine"
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$toolchain.cmake"
    cmake --build "$build"

    # The server that makes a prefix decides its kind from WINEARCH.
    export WINEPREFIX="$PWD/$build/wineprefix" WINEARCH="$arch"
    prefixes+=("$WINEPREFIX")
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver -k 2> /dev/null || true
    /usr/lib/wine/wineserver -p
    timeout 600 "$@" wineboot -i < /dev/null
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 --repeat after-timeout:2
}

windows_suite 64 mingw-w64-x86_64 win64 setarch "$(uname -m)" -R /usr/lib/wine/wine64
windows_suite 32 mingw-w64-i686 win32 /usr/lib/wine/wine

# The lessons' programs are built beside galmee, where racelab runs them.
for program in counter/filox arraydemo/mutu arraydemo/galmee arraydemo/kreuz arraydemo/reihe \
    arraydemo/spalt arraydemo/ganz arraydemo/falls arraydemo/weck arraydemo/warte; do
    headers=$(i686-w64-mingw32-objdump -f -p "build-win32/$program.exe")
    if grep -q 'file format pei-i386' <<< "$headers" &&
        grep -q 'Subsystem.*(Windows CUI)' <<< "$headers"; then
        echo "$program.exe: PE32 console program"
    else
        echo "$program.exe: not a PE32 console program" >&2
        exit 1
    fi
done
