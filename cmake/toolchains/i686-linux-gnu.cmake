# Cross build of 32-bit x86 Linux programs (32-bit size_t, long and
# pointers), run under qemu-i386 on a kernel that runs no 32-bit code itself;
# tools/setup-32bit.sh installs the compiler and the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CROSS_ROOT /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 floating point: the emulator runs x87 code many times slower.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Each program starts the cross compiler's own loader and finds its own C and
# C++ libraries, for itself and for what they load in turn (DT_RPATH, not
# DT_RUNPATH). A 64-bit Debian may also keep 32-bit libraries of another C
# library build in /lib32; a program that mixed those with the cross loader
# hangs as soon as it starts a thread.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${CROSS_ROOT}/lib/ld-linux.so.2 -Wl,-rpath,${CROSS_ROOT}/lib -Wl,--disable-new-dtags")

# The kernel hands every 32-bit program, the ones the tests start included,
# to qemu-i386 (registered by tools/setup-32bit.sh); the tests' own
# executables are started through it by name. EMULATED_PROCESSOR tells the
# tests that every program run is slow.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-i386)
set(EMULATED_PROCESSOR ON)
