# win32_dialog_probe.exe, a console program of the Windows build that reads
# the settings dialog of a running nupika.scr back from the window system;
# the Linux build's wine tests run it under Wine (tests/e2e/win32_controls.py
# finds it beside nupika.scr).
add_executable(win32_dialog_probe ${CMAKE_CURRENT_LIST_DIR}/win32_dialog_probe.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/dialog_fonts.cpp ${PROJECT_SOURCE_DIR}/platform/win32/text.cpp)
target_include_directories(win32_dialog_probe PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32)
target_link_libraries(win32_dialog_probe PRIVATE nupika_dialog gdi32 user32)
target_compile_definitions(win32_dialog_probe PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_options(win32_dialog_probe PRIVATE -municode)
set_target_properties(win32_dialog_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
