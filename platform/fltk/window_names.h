#pragma once

#include "x11.h"

namespace nupika::fltk {

// The instance and class every window of the program goes by (WM_CLASS):
// desktops group and name windows by it.
inline constexpr char kWindowInstance[] = "nupika";
inline constexpr char kWindowClass[] = "Nupika";

// Names a top-level window so that every reader gets the title right:
// WM_NAME and WM_ICON_NAME as Xlib's own conversion gives them (STRING for
// Latin-1 text, else COMPOUND_TEXT; FLTK tags UTF-8 bytes as STRING, which
// older readers show as mojibake), _NET_WM_NAME and _NET_WM_ICON_NAME in
// UTF-8, and the program's WM_CLASS. `title` (UTF-8) may be null: then only
// the class is set.
void NameWindow(Window xid, const char* title);

}  // namespace nupika::fltk
