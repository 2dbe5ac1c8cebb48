# `cmake --install build/linux --prefix ~/.local`: the program in a folder of
# its own, which the user can write, since its settings file is kept beside
# it; a link to it on the usual PATH; and its description for XScreenSaver.
set(NUPIKA_INSTALL_FOLDER ${CMAKE_INSTALL_LIBDIR}/nupika)
install(TARGETS nupika RUNTIME DESTINATION ${NUPIKA_INSTALL_FOLDER})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/nupika.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
  COMPONENT shared)
# The folders, relative to the prefix, for the steps below, which run at
# install time.
install(CODE "set(nupika_folder \"${NUPIKA_INSTALL_FOLDER}\")
  set(nupika_bin \"${CMAKE_INSTALL_BINDIR}\")
  set(nupika_data \"${CMAKE_INSTALL_DATADIR}\")" ALL_COMPONENTS)
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${root}/${nupika_bin}")
  file(RELATIVE_PATH link "${root}/${nupika_bin}" "${root}/${nupika_folder}/nupika")
  file(CREATE_LINK "${link}" "${root}/${nupika_bin}/nupika" SYMBOLIC)
  # The lines the manual page's EXAMPLES give for ~/.xscreensaver, with this
  # install's absolute path: the daemon's settings tool expands no $HOME.
  message(STATUS "For XScreenSaver, a new ~/.xscreensaver (man nupika, EXAMPLES; docs/linux-x11.md for an existing one):\n"
    "mode:     one\n"
    "selected: 0\n"
    "timeout:  0:10:00\n"
    "programs: \"Nupika\" ${CMAKE_INSTALL_PREFIX}/${nupika_folder}/nupika --root \\n\n"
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
  set(program "${CMAKE_INSTALL_PREFIX}/${nupika_bin}/nupika")
  file(WRITE "${root}/${nupika_data}/nupika/nupika-idle.desktop"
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
    "install -D -m 644 ${CMAKE_INSTALL_PREFIX}/${nupika_data}/nupika/nupika-idle.desktop ~/.config/autostart/nupika-idle.desktop")
]] COMPONENT shared)
