# `cmake --build --preset linux --target package`: nupika_<version>_<arch>.deb,
# installed where Debian's XScreenSaver finds its hacks and descriptions.
# `cmake --build --preset win32 --target package`: a zip for Windows users.
if(WIN32)
  set(CPACK_PACKAGE_NAME nupika)
  set(CPACK_PACKAGE_VENDOR "ヌピカ制作チーム")
  set(CPACK_PACKAGE_CONTACT "ヌピカ制作チーム <nupika@example.com>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver with a small pixel-art pet and a clock")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  install(PROGRAMS $<TARGET_FILE:nupika> DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  # With Windows' line ends, which Notepad before Windows 10 needs, and
  # UTF-8's byte-order mark, without which Notepad before Windows 10 and
  # Wine's read the text in the 8-bit code page, and the saver's Japanese
  # name in the list becomes mojibake.
  string(ASCII 239 187 191 utf8_mark)
  foreach(text windows-readme:README windows-licences:LICENCES)
    string(REPLACE ":" ";" names ${text})
    list(GET names 0 source)
    list(GET names 1 target)
    set(source ${PROJECT_SOURCE_DIR}/docs/${source}.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} content)
    string(CONFIGURE "${content}" content @ONLY)
    string(REPLACE "\n" "\r\n" content "${content}")
    # Copied on only when it changed, so the zip is made again only then.
    file(WRITE ${PROJECT_BINARY_DIR}/${target}.new "${utf8_mark}${content}")
    configure_file(${PROJECT_BINARY_DIR}/${target}.new ${PROJECT_BINARY_DIR}/${target}.txt COPYONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${target}.txt DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME nupika-${PROJECT_VERSION}-windows)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_ARCHIVE_FILE_NAME nupika-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
else()
  # The system's layout, which debian/rules installs (components system and
  # shared): the hack among Debian's, nupika on the PATH, and its theme file
  # where MATE's screen saver (and any host reading that folder) lists it.
  set(NUPIKA_SYSTEM_FOLDER ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  set(NUPIKA_SYSTEM_PROGRAM ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/nupika)
  install(TARGETS nupika RUNTIME DESTINATION ${NUPIKA_SYSTEM_FOLDER} COMPONENT system EXCLUDE_FROM_ALL)
  install(CODE "set(nupika_system_folder \"${NUPIKA_SYSTEM_FOLDER}\")
    set(nupika_bin \"${CMAKE_INSTALL_BINDIR}\")" COMPONENT system EXCLUDE_FROM_ALL)
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/${nupika_bin}")
    file(RELATIVE_PATH link "${root}/${nupika_bin}" "${root}/${nupika_system_folder}/nupika")
    file(CREATE_LINK "${link}" "${root}/${nupika_bin}/nupika" SYMBOLIC)
  ]] COMPONENT system EXCLUDE_FROM_ALL)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/nupika.desktop.in ${PROJECT_BINARY_DIR}/nupika.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/nupika.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers
          COMPONENT system EXCLUDE_FROM_ALL)

  # The Debian package, built by Debian's own tools (debian/) from a copy of
  # the tree: nupika_<version>_<arch>.deb in this build's folder. (A folder
  # an earlier CPack configured keeps its configuration, which would take
  # the name.)
  file(REMOVE ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
  add_custom_target(package
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package ${PROJECT_BINARY_DIR}
    USES_TERMINAL VERBATIM)
endif()
