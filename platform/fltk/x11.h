// FLTK's X11 interface and Xlib, for every file of this backend that talks to
// the X server. Xlib's macro None would turn each enumerator of that name
// after it (Picture::None, FileError::None) into 0L: it is undone here and
// stands as kNoXid, so the project's headers and X's come in any order.
#pragma once

#include <FL/x.H>

#undef None

namespace nupika::fltk {

// No window, pixmap, cursor or other X resource: Xlib's None.
inline constexpr XID kNoXid = 0L;

}  // namespace nupika::fltk
