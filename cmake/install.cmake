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

# The waiting mode's XDG autostart entry, share/nupika/nupika-idle.desktop,
# naming this install's program by its absolute path (a session's autostart
# runs before any profile adds ~/.local/bin to the PATH). Off until the user
# copies it to ~/.config/autostart (the one step the manual page and the
# README give), so that it never runs beside a saver host the user already has.
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(program "${CMAKE_INSTALL_PREFIX}/bin/nupika")
  file(WRITE "${root}/share/nupika/nupika-idle.desktop"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Nupika screen saver\n"
    "Comment=Shows the Nupika screen saver once the session has been idle\n"
    "Exec=${program} --idle\n"
    "TryExec=${program}\n"
    "Icon=preferences-desktop-screensaver\n"
    "NoDisplay=true\n"
    "Terminal=false\n")
  message(STATUS "To start it on idle by itself (GNOME, KDE Plasma, XFCE, LXQt), from the next login:\n"
    "install -D -m 644 ${CMAKE_INSTALL_PREFIX}/share/nupika/nupika-idle.desktop ~/.config/autostart/nupika-idle.desktop")
]] COMPONENT shared)
