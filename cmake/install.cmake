# `cmake --install build/linux --prefix ~/.local`: the program in a folder of
# its own, which the user can write, since its settings file is kept beside
# it; a link to it on the usual PATH; and its description for XScreenSaver.
set(NUPIKA_INSTALL_FOLDER lib/nupika)
install(TARGETS nupika RUNTIME DESTINATION ${NUPIKA_INSTALL_FOLDER})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/nupika.xml DESTINATION share/xscreensaver/config COMPONENT shared)
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${root}/bin")
  file(CREATE_LINK ../lib/nupika/nupika "${root}/bin/nupika" SYMBOLIC)
  # The lines the manual page's EXAMPLES give for ~/.xscreensaver, with this
  # install's absolute path: the daemon's settings tool expands no $HOME.
  message(STATUS "For XScreenSaver, a new ~/.xscreensaver (man nupika, EXAMPLES; docs/linux-x11.md for an existing one):\n"
    "mode:     one\n"
    "selected: 0\n"
    "timeout:  0:10:00\n"
    "programs: \"Nupika\" ${CMAKE_INSTALL_PREFIX}/lib/nupika/nupika --root \\n\n"
    "timeout: is how long the screen stays idle before it starts (hours:minutes:seconds);\n"
    "change it there, or as Blank After in xscreensaver-settings.")
]])
