# The page's build: racelab's core compiled to WebAssembly by Debian's
# emscripten (tools/setup.sh --web installs it), with that package's own
# CMake platform file.
set(emscripten_platform /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten_platform})
  message(FATAL_ERROR "the web build needs Debian's emscripten: tools/setup.sh --web installs it")
endif()
include(${emscripten_platform})

# emscripten's link step runs its JavaScript optimiser under node, which
# needs the parser Debian installs as node-acorn in /usr/share/nodejs: a
# node of another origin than Debian's does not look there by itself.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
