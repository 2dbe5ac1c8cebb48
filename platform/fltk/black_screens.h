#pragma once

#include "x11.h"

#include <vector>

#include "forms.h"
#include "screen_layout.h"

namespace nupika::fltk {

// The X screens of the display beside the one FLTK works on, each covered
// by a plain Xlib window of its own (FLTK 1.3 opens windows on one screen
// only): black, the pointer hidden by the same counter, and a key, click or
// move there handed to the saver's exit rules.
class BlackScreens {
 public:
  BlackScreens(SaverForm& form, const SaverLayout& layout) : form_(form), layout_(layout) {}
  ~BlackScreens();
  BlackScreens(const BlackScreens&) = delete;
  BlackScreens& operator=(const BlackScreens&) = delete;

  // Maps a window on every black screen of the open display.
  void Show(bool cursor_visible);
  void ShowCursor(bool visible);
  // Hands an event on one of them to the form; false for every other event.
  bool Handle(const XEvent& event);

 private:
  struct Cover {
    Window window;
    Cursor hidden;
  };

  SaverForm& form_;
  const SaverLayout& layout_;
  std::vector<Cover> covers_;
  std::vector<int> widths_;
};

}  // namespace nupika::fltk
