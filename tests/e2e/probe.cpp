// Reads what the X server shows, for the end-to-end tests:
//   probe cursor    "hidden" when the pointer's current image is fully
//                   transparent, else "visible"
//   probe windows   one line per viewable top-level window: "x y w h"
//   probe keywindow a small window that keeps the keyboard focus and prints
//                   "ready", then a line per key it receives, until killed
//   probe grabs     whether another client could take the keyboard and the
//                   pointer now: "keyboard free|held pointer free|held"
//   probe holdkeyboard  grabs the keyboard, prints "held" and keeps it
//                   until killed
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <sys/select.h>

#include <cstdio>
#include <cstring>

static int CursorState(Display* display) {
  int event_base, error_base;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "no XFIXES\n");
    return 2;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return 2;
  bool visible = false;
  for (int i = 0; i < image->width * image->height; ++i) {
    if ((image->pixels[i] >> 24) & 0xff) visible = true;
  }
  std::printf("%s\n", visible ? "visible" : "hidden");
  XFree(image);
  return 0;
}

static int Windows(Display* display) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 2;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput) {
      std::printf("%d %d %d %d\n", a.x, a.y, a.width, a.height);
    }
  }
  if (children) XFree(children);
  return 0;
}

static int KeyWindow(Display* display) {
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
  XSelectInput(display, w, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, w);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const int fd = ConnectionNumber(display);
  for (;;) {
    // Asks for the focus again and again: only a grab can keep keys away.
    XSetInputFocus(display, w, RevertToParent, CurrentTime);
    XFlush(display);
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    timeval tick{0, 100000};
    select(fd + 1, &read, nullptr, nullptr, &tick);
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == KeyPress) {
        std::printf("key %u\n", e.xkey.keycode);
        std::fflush(stdout);
      }
    }
  }
}

static int Grabs(Display* display) {
  const Window root = DefaultRootWindow(display);
  const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  const bool pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime) == GrabSuccess;
  XUngrabKeyboard(display, CurrentTime);
  XUngrabPointer(display, CurrentTime);
  std::printf("keyboard %s pointer %s\n", keyboard ? "free" : "held", pointer ? "free" : "held");
  return 0;
}

static int HoldKeyboard(Display* display) {
  const Window root = DefaultRootWindow(display);
  if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) return 2;
  XSync(display, False);
  std::printf("held\n");
  std::fflush(stdout);
  for (XEvent e;;) XNextEvent(display, &e);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: probe cursor|windows|keywindow|grabs|holdkeyboard\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  const int rc = std::strcmp(argv[1], "cursor") == 0    ? CursorState(display)
                 : std::strcmp(argv[1], "windows") == 0 ? Windows(display)
                 : std::strcmp(argv[1], "keywindow") == 0 ? KeyWindow(display)
                 : std::strcmp(argv[1], "grabs") == 0 ? Grabs(display)
                 : std::strcmp(argv[1], "holdkeyboard") == 0 ? HoldKeyboard(display)
                                                        : 2;
  XCloseDisplay(display);
  return rc;
}
