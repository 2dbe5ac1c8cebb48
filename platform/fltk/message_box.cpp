#include "message_box.h"

#include "x11.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include "dialog_font.h"
#include "dialog_look.h"
#include "dialog_window_rules.h"
#include "window_names.h"

namespace nupika::fltk {

namespace {

Fl_Window* g_owner = nullptr;  // the dialog the box showing belongs to

}  // namespace

void ShowMessageBox(Fl_Window* owner, int font_size, const std::string& title, const std::string& text) {
  g_owner = owner;
  fl_message_title(title.c_str());
  fl_message_font(DialogFont(), font_size);
  fl_close = kMessageCloseCaption;
  // Not under the pointer: over the dialog, below.
  fl_message_hotspot(0);
  // The box is FLTK's own: once it is up, name it as the dialog is named,
  // tell the window manager it belongs to the dialog, and put it over the
  // dialog's middle.
  Fl::add_timeout(0, [](void*) {
    Fl_Window* dialog = g_owner;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
      if (w == dialog || !w->shown() || !w->label()) continue;
      NameWindow(fl_xid(w), w->label());
      if (!dialog || !dialog->shown()) continue;
      XSetTransientForHint(fl_display, fl_xid(w), fl_xid(dialog));
      PixelRect area;
      Fl::screen_work_area(area.x, area.y, area.w, area.h, dialog->x() + dialog->w() / 2,
                           dialog->y() + dialog->h() / 2);
      const PixelRect place = MessagePlace({dialog->x(), dialog->y(), dialog->w(), dialog->h()}, w->w(), w->h(), area);
      w->position(place.x, place.y);
    }
  });
  fl_alert("%s", text.c_str());
  g_owner = nullptr;
}

}  // namespace nupika::fltk
