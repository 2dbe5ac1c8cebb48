/*
 * Asks the X server for the monitors and the Xft.dpi resource and has them laid out for the saver.
 */
#include "screens.h"

#include "x11.h"

#include <FL/Fl.H>

namespace nupika::fltk {

SaverLayout ReadSaverLayout() {
  fl_open_display();
  const char* resources = XResourceManagerString(fl_display);
  const int dpi = XftDpi(resources ? resources : "");
  std::vector<Monitor> monitors;
  for (int i = 0; i < Fl::screen_count(); ++i) {
    Monitor m;
    Fl::screen_xywh(m.bounds.x, m.bounds.y, m.bounds.w, m.bounds.h, i);
    m.primary = i == 0;
    m.dpi = dpi;
    monitors.push_back(m);
  }
  SaverLayout layout = LayoutSaver(monitors);
  // With no screen laid out, the whole default X screen stands in as one primary monitor.
  if (layout.screens.empty()) {
    const int screen = DefaultScreen(fl_display);
    layout = LayoutSaver({{{0, 0, DisplayWidth(fl_display, screen), DisplayHeight(fl_display, screen)}, true, dpi}});
  }
  return layout;
}

}  // namespace nupika::fltk
