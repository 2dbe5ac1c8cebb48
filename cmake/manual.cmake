# The manual page nupika(6), from its one scdoc source, compressed as man
# reads it and as Debian ships it; without scdoc there is no page.
find_program(NUPIKA_SCDOC scdoc)
if(NUPIKA_SCDOC)
  set(NUPIKA_MANUAL ${PROJECT_BINARY_DIR}/nupika.6.gz)
  add_custom_command(OUTPUT ${NUPIKA_MANUAL}
    COMMAND sh -c "\"$0\" < \"$1\" | gzip -9n > \"$2\"" ${NUPIKA_SCDOC} ${PROJECT_SOURCE_DIR}/docs/nupika.6.scd
            ${NUPIKA_MANUAL}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/nupika.6.scd
    COMMENT "Manual page nupika(6)" VERBATIM)
  add_custom_target(nupika_manual ALL DEPENDS ${NUPIKA_MANUAL})
  # Made with the program, so that `cmake --install` after building only
  # the program (`--target nupika`) has the page it installs.
  add_dependencies(nupika nupika_manual)
  install(FILES ${NUPIKA_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT shared)
else()
  message(STATUS "scdoc not found: no manual page (scripts/setup installs it)")
endif()
