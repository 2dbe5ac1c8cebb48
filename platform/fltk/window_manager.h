// What the dialog tells the window manager and asks of it, by the
// freedesktop and Motif conventions.
#pragma once

#include "x11.h"

namespace nupika::fltk {

// The frame a window manager put round the window, in pixels; all 0 while
// it has not said (or there is none).
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
FrameExtents ReadFrameExtents(Window xid);

// A dialog's frame: a title with the close box, no minimise or maximise.
void DecorateAsDialog(Window xid);

// The window stays above `owner`, where that names a window at all.
void SetOwner(Window xid, Window owner);

// A window manager runs, which frames windows and may say so late.
bool WindowManaged();

}  // namespace nupika::fltk
