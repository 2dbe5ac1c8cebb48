// The dialog's own kinds of widget, where FLTK's differ from the look.
#pragma once

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include "forms.h"

namespace nupika::fltk {

inline Fl_Color ToColor(const Rgb& c) { return fl_rgb_color(c.r, c.g, c.b); }

// A frame round its controls, with its caption set into the top line as a
// group box has it; its inside takes the dialog's colour.
class Panel final : public Fl_Group {
 public:
  Panel(int x, int y, int w, int h, const char* caption) : Fl_Group(x, y, w, h) {
    copy_label(caption);
    align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  }

 protected:
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(color());
      fl_rectf(x(), y(), w(), h());
      const bool captioned = label() && *label();
      fl_font(labelfont(), labelsize());
      const int line = captioned ? fl_height() / 2 : 0;
      fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + line, w(), h() - line, color());
      if (captioned) {
        const int tw = static_cast<int>(fl_width(label()));
        fl_color(color());
        fl_rectf(x() + 6, y(), tw + 4, fl_height());
        fl_color(labelcolor());
        fl_draw(label(), x() + 8, y() + fl_height() - fl_descent());
      }
      for (int i = 0; i < children(); ++i) draw_child(*child(i));
    } else {
      for (int i = 0; i < children(); ++i) update_child(*child(i));
    }
  }
};

// A check box that can also show the greyed state an edited file may ask
// for: checked, with the mark drawn grey.
class CheckBox final : public Fl_Check_Button {
 public:
  CheckBox(int x, int y, int w, int h, const char* caption) : Fl_Check_Button(x, y, w, h) { copy_label(caption); }

  void Show(int state) {
    value(state != 0);
    selection_color(state == 2 ? FL_DARK3 : FL_FOREGROUND_COLOR);
    redraw();
  }
};

}  // namespace nupika::fltk
