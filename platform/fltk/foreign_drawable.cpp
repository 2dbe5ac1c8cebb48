#include "foreign_drawable.h"

#include <FL/fl_draw.H>

namespace nupika::fltk {

void UseForeignVisual(XVisualInfo* visual, Colormap colormap) {
  fl_visual = visual;
  fl_colormap = colormap;
}

void DrawIntoForeign(Window window, GC gc) {
  fl_window = window;
  fl_gc = gc;
  fl_clip_region(nullptr);
}

}  // namespace nupika::fltk
