#!/usr/bin/env bash
# Installs, with apt-get, what this machine lacks to build the programs and
# run their tests, and says what each package is for. Does nothing where
# everything is there already; needs root, or sudo, only to install.
#
#   tools/setup.sh          building and testing (the README's commands)
#   tools/setup.sh --ci     also what CI uses: the sanitizers and the fuzzers,
#                           the Windows cross builds and Wine, the 32-bit
#                           setup, the packaging and the style checks
#
# This is the one list of the packages the project needs; .ci/run calls it.
set -euo pipefail
cd "$(dirname "$0")/.."

# package:why, in the order they are told.
needed=(
    "cmake:configures the build"
    "ninja-build:builds it"
    "g++:compiles it"
    "libcli11-dev:racelab reads its command line with CLI11"
    "libncurses-dev:racelab play draws its screen at a terminal with ncurses"
    "libgtest-dev:the tests are written with GoogleTest"
    "tmux:a test plays racelab at a real terminal inside tmux"
    "librsvg2-bin:a test renders racelab's pictures with rsvg-convert"
    "libpng-dev:that test reads the rendered picture with libpng"
)
with_32bit=0
case "${1:-}" in
    "") ;;
    --ci)
        needed+=(
            "clang:the fuzzers are built with clang"
            "libclang-rt-14-dev:clang's sanitizer and fuzzer runtimes"
            "googletest:GoogleTest's sources, which the cross builds compile"
            "g++-mingw-w64-x86-64-posix:the 64-bit Windows build"
            "g++-mingw-w64-i686-posix:the 32-bit Windows build"
            "wine64:the Windows builds' tests run under Wine"
            "clang-format:the style check"
            "clang-tidy:the lint check"
            "dpkg-dev:the Debian package is made"
            "lintian:and checked"
            "man-db:its manual pages are read back"
            "unzip:the Windows zips are unpacked and tried"
        )
        with_32bit=1
        ;;
    *)
        echo "usage: tools/setup.sh [--ci]" >&2
        exit 2
        ;;
esac

missing=()
for entry in "${needed[@]}"; do
    package=${entry%%:*}
    dpkg-query -W -f='${Status}\n' "$package" 2> /dev/null | grep -q 'ok installed' ||
        missing+=("$entry")
done

# Runs a command as root: directly, or through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo > /dev/null; then
        sudo "$@"
    else
        echo "tools/setup.sh: installing needs root, and sudo is not here; run it as root" >&2
        exit 1
    fi
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "tools/setup.sh installs what this machine lacks:"
    packages=()
    for entry in "${missing[@]}"; do
        printf '  %-28s %s\n' "${entry%%:*}" "${entry#*:}"
        packages+=("${entry%%:*}")
    done
    apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)
    as_root "${apt_get[@]}" update -qq
    as_root "${apt_get[@]}" install -y -qq --no-install-recommends "${packages[@]}" ||
        { echo "tools/setup.sh: apt-get could not install ${packages[*]}" >&2; exit 1; }
fi

if [ "$with_32bit" = 1 ]; then
    as_root tools/setup-32bit.sh
fi
