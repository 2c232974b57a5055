# Cross build of 32-bit Windows console programs with MinGW-w64; see
# mingw-w64-x86_64.cmake. Tests run under 32-bit Wine, through qemu-i386
# where the kernel runs no 32-bit code; EMULATED_PROCESSOR tells the tests
# that every program run is slow.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine32-run.sh)
set(EMULATED_PROCESSOR ON)
