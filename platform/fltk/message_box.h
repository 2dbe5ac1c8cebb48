// The dialog's message box: FLTK's own, in the dialog's font.
#pragma once

#include <FL/Fl_Window.H>

#include <string>

namespace nupika::fltk {

// A modal message box over `owner` (none: where FLTK puts it), its text
// `font_size` pixels high, named as the dialog is named.
void ShowMessageBox(Fl_Window* owner, int font_size, const std::string& title, const std::string& text);

}  // namespace nupika::fltk
