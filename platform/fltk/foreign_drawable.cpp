#include "foreign_drawable.h"

#include <FL/fl_draw.H>

namespace nupika::fltk {

void UseForeignVisual(XVisualInfo* visual, Colormap colormap) {
  fl_visual = visual;
  fl_colormap = colormap;
}

void DrawIntoForeign(Window window, GC gc) {
  // Unclipping is a request to the server, made at every wakeup otherwise;
  // the painter leaves no clip behind.
  if (fl_window == window && fl_gc == gc) return;
  fl_window = window;
  fl_gc = gc;
  fl_clip_region(nullptr);
}

}  // namespace nupika::fltk
