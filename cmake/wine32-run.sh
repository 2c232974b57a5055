#!/bin/sh
# Runs a 32-bit Windows program under 32-bit Wine for the tests: no display,
# no debug output, the prefix given in WINEPREFIX (see tools/windows-tests.sh).
# The Wine loader is itself a 32-bit x86 program; where the kernel runs no
# 32-bit code it hands it to qemu-i386 (see tools/setup-32bit.sh).
unset DISPLAY
export WINEDEBUG=-all
exec /usr/lib/wine/wine "$@"
