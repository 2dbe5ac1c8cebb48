#pragma once

#include "screen_layout.h"

namespace nupika::fltk {

// The X server's monitors (Xinerama heads, which RandR keeps up to date;
// the first is the primary) at the scale Xft.dpi sets, laid out for the
// saver. Opens the display if it is not open yet.
SaverLayout ReadSaverLayout();

}  // namespace nupika::fltk
