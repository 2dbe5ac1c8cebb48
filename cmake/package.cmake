# `cmake --build --preset linux --target package`: nupika_<version>_<arch>.deb,
# installed where Debian's XScreenSaver finds its hacks and descriptions.
# `cmake --build --preset win32 --target package`: a zip for Windows users.
set(CPACK_PACKAGE_NAME nupika)
set(CPACK_PACKAGE_VENDOR "ヌピカ制作チーム")
set(CPACK_PACKAGE_CONTACT "ヌピカ制作チーム <nupika@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver with a small pixel-art pet and a clock")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(WIN32)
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
else()
  # The package's own layout, beside what `cmake --install` puts in a
  # user's folder: the hack among Debian's, and nupika on the PATH.
  install(TARGETS nupika RUNTIME DESTINATION libexec/xscreensaver COMPONENT system EXCLUDE_FROM_ALL)
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/bin")
    file(CREATE_LINK ../libexec/xscreensaver/nupika "${root}/bin/nupika" SYMBOLIC)
  ]] COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION share/doc/nupika COMPONENT system EXCLUDE_FROM_ALL)
  configure_file(${PROJECT_SOURCE_DIR}/docs/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/lintian-overrides DESTINATION share/lintian/overrides RENAME nupika
          COMPONENT system EXCLUDE_FROM_ALL)
  set(NUPIKA_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${NUPIKA_CHANGELOG}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_BINARY_DIR}/changelog ${NUPIKA_CHANGELOG}
    DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(nupika_changelog ALL DEPENDS ${NUPIKA_CHANGELOG})
  install(FILES ${NUPIKA_CHANGELOG} DESTINATION share/doc/nupika COMPONENT system EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL system shared)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | swayidle")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NUPIKA_HOME_PAGE})
  set(CPACK_PACKAGE_DESCRIPTION "Nupika blacks out the screen, hides the pointer and lets a small pixel-art
pet wander, sit up and nibble a seed, with an optional colour-cycling clock.
A key, a click or moving the mouse ends it.

It is a hack of XScreenSaver (and of lockers that speak its protocol) and
runs natively on Wayland desktops under an idle daemon such as swayidle.")
  set(CPACK_STRIP_FILES ON)
  # Directories the package shares with others are the system's.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
