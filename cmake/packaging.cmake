# What "cmake --install" puts where, and the packages CPack makes of it:
# on Linux bin/, a manual page per program and share/doc/<package>/, packed
# as a .tar.gz and a .deb; for Windows the .exe files with the README and the
# licence as CR LF text, packed as a .zip.

include(GNUInstallDirs)

set(programs filox mutu galmee kreuz reihe spalt ganz falls weck warte)
if(TARGET racelab)
  list(APPEND programs racelab)
endif()

set(CPACK_PACKAGE_VENDOR "The filox-suite developers")
set(CPACK_PACKAGE_CONTACT "The filox-suite developers <filox-suite@example.org>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "threads and locks, shown by small console programs")
# Its lines go into the .deb as they stand, so none is longer than 80.
set(CPACK_PACKAGE_DESCRIPTION [[
filox counts the words and the lines of a text file, each count taken by a
worker thread of its own. mutu runs two workers on one shared array under a
lock; galmee runs the same workers without it, so that their outputs show
the race. kreuz and reihe lock two accounts for two transfers, in opposite
orders, which can deadlock, and in one order. spalt checks a balance and
takes the money in two critical sections, which can overdraw; ganz holds
one. falls, weck and warte hand items through a one-item slot: falls
checks it with if and can take from it empty, weck has one condition for
all and can leave all asleep, warte is sound.]])
if(TARGET racelab)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n" [[
racelab runs those workers' own code under a deterministic scheduler through
every schedule with few preemptions, and tells step by step how each kind of
damage comes about.]])
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Directories made by the install get 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS ${programs} RUNTIME DESTINATION .)

  # Text files that Notepad and every other Windows editor show as lines.
  foreach(document README.md LICENSE)
    get_filename_component(stem ${document} NAME_WE)
    file(READ ${PROJECT_SOURCE_DIR}/${document} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/${stem}.txt "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/${document})
    install(FILES ${PROJECT_BINARY_DIR}/${stem}.txt DESTINATION .)
  endforeach()

  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages go in compressed, as man finds them in a system's tree.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(manual_pages)
  foreach(program ${programs})
    set(page ${PROJECT_BINARY_DIR}/packaging/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${program}.1 ${page}
      COMMAND ${GZIP_PROGRAM} -9nf ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1
      VERBATIM)
    list(APPEND manual_pages ${page}.gz)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
  install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Debian looks for the licence under the name copyright, and for a
  # changelog in every package's documentation directory.
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${changelog} @ONLY)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${changelog}
    DEPENDS ${changelog}
    VERBATIM)
  add_custom_target(compressed_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES README.md LICENSE ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # The README's picture, where its link finds it.
  install(FILES docs/lost-value.png docs/lost-value.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

include(CPack)
