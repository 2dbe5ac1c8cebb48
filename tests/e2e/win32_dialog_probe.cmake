# win32_dialog_probe.exe, a console program of the Windows build that reads
# the settings dialog of a running nupika.scr back from the window system;
# the Linux build's wine tests run it under Wine (tests/e2e/win32_controls.py
# finds it beside nupika.scr).
add_executable(win32_dialog_probe ${CMAKE_CURRENT_LIST_DIR}/win32_dialog_probe.cpp)
target_link_libraries(win32_dialog_probe PRIVATE nupika_win32 nupika_dialog)
target_link_options(win32_dialog_probe PRIVATE -municode)
set_target_properties(win32_dialog_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
