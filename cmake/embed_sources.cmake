# Writes a C++ source that holds the given files' text, so that a program
# can show its own source lines: cmake -DOUTPUT=file.cpp -DNAMES="a;b"
# -DFILES="path/a;path/b" -P embed_sources.cmake. Each file becomes
# `extern const char* const <name>`, its text in a raw string literal.
set(text "// Made at build time by cmake/embed_sources.cmake; do not edit.\n\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} content)
  string(APPEND text "extern const char* const ${name};\n")
  string(APPEND text "const char* const ${name} = R\"embedded(${content})embedded\";\n\n")
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
# Rewritten only when it changes, so that nothing rebuilds for nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
