// Reads what the X server shows, for the end-to-end tests:
//   probe cursor    "hidden" when the pointer's current image is fully
//                   transparent, else "visible"
//   probe windows   one line per viewable top-level window: "x y w h"
//   probe keywindow a small window that keeps the keyboard focus and prints
//                   "ready", then a line per key it receives, until killed
//   probe host X Y W H DEPTH
//                   a window for a saver to draw in, as a daemon makes one:
//                   of that depth, painted #12F034 (a colour the saver never
//                   draws), with no background of its own
//                   (what is not drawn keeps its old pixels); prints its id
//                   once mapped and lives until killed
//   probe grabs     "free" when keyboard and pointer can be grabbed, that
//                   is, no other client holds them, else "held"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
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

// The pixel value of an 8-bit colour component under a visual's mask.
static unsigned long Component(unsigned value, unsigned long mask) {
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return (value * top / 255) << shift;
}

static int HostWindow(Display* display, char** geometry) {
  const int x = std::atoi(geometry[0]), y = std::atoi(geometry[1]);
  const int w = std::atoi(geometry[2]), h = std::atoi(geometry[3]), depth = std::atoi(geometry[4]);
  const int screen = DefaultScreen(display);
  XVisualInfo visual;
  if (!XMatchVisualInfo(display, screen, depth, TrueColor, &visual)) {
    std::fprintf(stderr, "no TrueColor visual of depth %d\n", depth);
    return 2;
  }
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(display, DefaultRootWindow(display), visual.visual, AllocNone);
  a.background_pixmap = None;
  a.border_pixel = 0;
  a.override_redirect = True;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, depth, InputOutput,
                                      visual.visual, CWColormap | CWBackPixmap | CWBorderPixel | CWOverrideRedirect,
                                      &a);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, Component(0x12, visual.red_mask) | Component(0xF0, visual.green_mask) |
                                  Component(0x34, visual.blue_mask));
  XFillRectangle(display, window, gc, 0, 0, w, h);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (XEvent e;;) XNextEvent(display, &e);
}

static int Grabs(Display* display) {
  const Window root = DefaultRootWindow(display);
  const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  const bool pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime) == GrabSuccess;
  XUngrabKeyboard(display, CurrentTime);
  XUngrabPointer(display, CurrentTime);
  std::printf("%s\n", keyboard && pointer ? "free" : "held");
  return 0;
}

int main(int argc, char** argv) {
  const bool host = argc == 7 && std::strcmp(argv[1], "host") == 0;
  if (argc != 2 && !host) {
    std::fprintf(stderr, "usage: probe cursor|windows|keywindow|grabs|host X Y W H DEPTH\n");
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
                 : std::strcmp(argv[1], "grabs") == 0     ? Grabs(display)
                 : host                                   ? HostWindow(display, argv + 2)
                                                          : 2;
  XCloseDisplay(display);
  return rc;
}
