#pragma once

#include "x11.h"

namespace nupika::fltk {

// FLTK 1.3 draws wherever its globals point: fl_window is the drawable,
// fl_gc the graphics context, and its pixmaps take fl_visual and
// fl_colormap. Drawing into a window it did not make (a daemon's) means
// setting them by hand; this is the one place that does, so a toolkit whose
// drawing goes by another model touches this file alone.

// FLTK's drawing and its off-screen pixmaps use `visual` and `colormap` from
// here on; before FLTK first uses either. FLTK keeps `visual`.
void UseForeignVisual(XVisualInfo* visual, Colormap colormap);

// FLTK's drawing goes to `window` with `gc`, unclipped, until something else
// (an FLTK window's make_current()) points it elsewhere. Drawing that clips
// must unclip when done: where FLTK already draws there, nothing is reset.
void DrawIntoForeign(Window window, GC gc);

}  // namespace nupika::fltk
