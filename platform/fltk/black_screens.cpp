/*
 * Blacks out the X screens FLTK does not use and passes input there to the saver form. Show needs
 * fl_display open and records a window and a hidden cursor per screen. ShowCursor and Handle walk
 * that record, so before Show they do nothing.
 */
#include "black_screens.h"

#include <FL/Fl.H>

namespace nupika::fltk {

BlackScreens::~BlackScreens() {
  // The Xlib calls below would crash on a null display.
  if (!fl_display) return;
  for (const Cover& c : covers_) {
    XDestroyWindow(fl_display, c.window);
    XFreeCursor(fl_display, c.hidden);
  }
}

void BlackScreens::Show(bool cursor_visible) {
  Display* d = fl_display;
  for (const int screen : BlackXScreens(ScreenCount(d), fl_screen)) {
    const Window root = RootWindow(d, screen);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, screen);  // the server keeps it black, exposures and all
    // Keeps the window manager from framing or moving the window off 0,0.
    a.override_redirect = True;
    a.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    const int width = DisplayWidth(d, screen);
    const Window window =
        XCreateWindow(d, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(DisplayHeight(d, screen)), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    // An empty one-pixel picture for the pointer: nothing shows.
    const Pixmap empty = XCreatePixmap(d, root, 1, 1, 1);
    XColor black{};
    const Cursor hidden = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
    // The cursor outlives the pixmap it was made from.
    XFreePixmap(d, empty);
    covers_.push_back({window, hidden});
    // Kept in step with covers_: Handle uses one index for both.
    widths_.push_back(width);
    XMapRaised(d, window);
  }
  ShowCursor(cursor_visible);
}

void BlackScreens::ShowCursor(bool visible) {
  for (const Cover& c : covers_) {
    if (visible) {
      XUndefineCursor(fl_display, c.window);
    } else {
      XDefineCursor(fl_display, c.window, c.hidden);
    }
  }
}

bool BlackScreens::Handle(const XEvent& e) {
  for (std::size_t i = 0; i < covers_.size(); ++i) {
    if (e.xany.window != covers_[i].window) continue;
    // Event x counts from its own window's edge, so the index and widths are needed to place it.
    auto x = [&](int screen_x) { return layout_.StageX(BlackScreenWindowX(layout_, widths_, i, screen_x)); };
    switch (e.type) {
      case KeyPress:
        form_.KeyDown();
        break;
      case ButtonPress:
        form_.MouseDown(x(e.xbutton.x), layout_.StageY(e.xbutton.y));
        break;
      case ButtonRelease:
        form_.MouseUp(x(e.xbutton.x), layout_.StageY(e.xbutton.y));
        break;
      case MotionNotify:
        form_.MouseMove(x(e.xmotion.x), layout_.StageY(e.xmotion.y));
        break;
      default:
        break;
    }
    // Other event types on a cover count as handled too.
    return true;
  }
  return false;
}

}  // namespace nupika::fltk
