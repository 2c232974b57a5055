#!/usr/bin/env bash
# Installs, with apt-get, what this machine lacks to build the programs and
# run their tests, and says what each package is for. Does nothing where
# everything is there already; needs root, or sudo, only to install.
#
#   tools/setup.sh          building and testing (the README's commands)
#   tools/setup.sh --ci     also what CI uses: the sanitizers and the fuzzers,
#                           the Windows cross builds and Wine, the 32-bit
#                           setup, the packaging and the style checks
#   tools/setup.sh --web    what racelab's page needs (cmake --preset web):
#                           emscripten, and for its tests Chromium and, from
#                           npm, playwright-core (tests/web/package-lock.json)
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
with_web=0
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
    --web)
        needed+=(
            "emscripten:compiles racelab to WebAssembly for its page"
            "nlohmann-json3-dev:the page's answers to its script are JSON, written with it"
            "chromium:the page's tests run it headless"
        )
        with_web=1
        ;;
    *)
        echo "usage: tools/setup.sh [--ci|--web]" >&2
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

# The page's tests drive Chromium with playwright-core, from npm, at the
# version that tests/web/package-lock.json pins; never a browser download.
if [ "$with_web" = 1 ] && ! (cd tests/web && npm ls --silent > /dev/null 2>&1); then
    command -v npm > /dev/null ||
        { echo "tools/setup.sh: the page's tests need node 20 or later and npm" >&2; exit 1; }
    echo "tools/setup.sh installs playwright-core into tests/web/node_modules (npm ci)"
    (cd tests/web && npm ci --no-audit --no-fund --silent)
fi
