// Reads what the X server shows, for the end-to-end tests:
//   probe cursor    "hidden" when the pointer's current image is fully
//                   transparent, else "visible"
//   probe windows   one line per viewable top-level window: "x y w h"
//   probe keywindow a small window that keeps the keyboard focus and prints
//                   "ready", then a line per key it receives, until killed
//   probe titled T  one line per viewable top-level window named T (UTF-8):
//                   "id x y w h transient-for", the frame's corner if it has one
//   probe close ID  asks window ID to close, as its title bar's close box does
//   probe host      a window to own others, prints its id, waits until killed
//   probe wm        "wm" when a window manager runs (it has said so on the root)
//   probe saverhost X Y W H DEPTH
//                   a window for a saver to draw in, as a daemon makes one:
//                   of that depth, painted #12F034 (a colour the saver never
//                   draws), with no background of its own (what is not drawn
//                   keeps its old pixels); prints its id once mapped and
//                   lives until killed
//   probe popup X Y W H
//                   an override-redirect window (a notification, a menu)
//                   whose background is #12F034, so the server paints it at
//                   every exposure; prints its id once mapped, lives until killed
//   probe grabs     "free" when keyboard and pointer can be grabbed, that
//                   is, no other client holds them, else "held"
//   probe eachgrab  the same for each of them: "keyboard free|held pointer free|held"
//   probe holdkeyboard  grabs the keyboard, prints "held" and keeps it
//                   until killed
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

static std::string Name(Display* display, Window w) {
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(display, w, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

// Top-level windows may stand inside a window manager's frame: searched
// one level down too.
static int Titled(Display* display, const char* title) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 2;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
    Window found = 0;
    if (Name(display, children[i]) == title) {
      found = children[i];
    } else {
      Window r, p;
      Window* inner = nullptr;
      unsigned int n = 0;
      if (XQueryTree(display, children[i], &r, &p, &inner, &n)) {
        for (unsigned int j = 0; j < n && !found; ++j) {
          if (Name(display, inner[j]) == title) found = inner[j];
        }
      }
      if (inner) XFree(inner);
    }
    if (!found) continue;
    Window owner = 0;
    XGetTransientForHint(display, found, &owner);
    std::printf("%lu %d %d %d %d %lu\n", found, a.x, a.y, a.width, a.height, owner);
  }
  if (children) XFree(children);
  return 0;
}

static int Close(Display* display, const char* id) {
  const Window w = std::strtoul(id, nullptr, 0);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &e);
  XSync(display, False);
  return 0;
}

static int WindowManager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1) {
    std::printf("wm\n");
  }
  if (data) XFree(data);
  return 0;
}

static int Host(Display* display) {
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 500, 300, 200, 0, 0, 0);
  XMapWindow(display, w);
  XSync(display, False);
  std::printf("%lu\n", w);
  std::fflush(stdout);
  for (;;) pause();
}

// The pixel value of an 8-bit colour component under a visual's mask.
static unsigned long Component(unsigned value, unsigned long mask) {
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return (value * top / 255) << shift;
}

static int SaverHost(Display* display, char** geometry) {
  const int x = std::atoi(geometry[0]), y = std::atoi(geometry[1]);
  const int w = std::atoi(geometry[2]), h = std::atoi(geometry[3]), depth = std::atoi(geometry[4]);
  XVisualInfo visual;
  if (!XMatchVisualInfo(display, DefaultScreen(display), depth, TrueColor, &visual)) {
    std::fprintf(stderr, "no TrueColor visual of depth %d\n", depth);
    return 2;
  }
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(display, DefaultRootWindow(display), visual.visual, AllocNone);
  a.background_pixmap = None;
  a.border_pixel = 0;
  a.override_redirect = True;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, depth, InputOutput, visual.visual,
                    CWColormap | CWBackPixmap | CWBorderPixel | CWOverrideRedirect, &a);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(
      display, gc,
      Component(0x12, visual.red_mask) | Component(0xF0, visual.green_mask) | Component(0x34, visual.blue_mask));
  XFillRectangle(display, window, gc, 0, 0, w, h);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (XEvent e;;) XNextEvent(display, &e);
}

static int Popup(Display* display, char** geometry) {
  const int x = std::atoi(geometry[0]), y = std::atoi(geometry[1]);
  const int w = std::atoi(geometry[2]), h = std::atoi(geometry[3]);
  XVisualInfo visual;
  if (!XMatchVisualInfo(display, DefaultScreen(display), 24, TrueColor, &visual)) return 2;
  XSetWindowAttributes a{};
  a.background_pixel =
      Component(0x12, visual.red_mask) | Component(0xF0, visual.green_mask) | Component(0x34, visual.blue_mask);
  a.override_redirect = True;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (XEvent e;;) XNextEvent(display, &e);
}

static int Grabs(Display* display) {
  const Window root = DefaultRootWindow(display);
  const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  const bool pointer =
      XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  XUngrabKeyboard(display, CurrentTime);
  XUngrabPointer(display, CurrentTime);
  std::printf("%s\n", keyboard && pointer ? "free" : "held");
  return 0;
}

static int EachGrab(Display* display) {
  const Window root = DefaultRootWindow(display);
  const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  XUngrabKeyboard(display, CurrentTime);
  const bool pointer =
      XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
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
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: probe cursor|windows|keywindow|titled T|close ID|host|wm|grabs|eachgrab|holdkeyboard|"
                 "saverhost X Y W H DEPTH|popup X Y W H\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  const int rc = std::strcmp(argv[1], "cursor") == 0                   ? CursorState(display)
                 : std::strcmp(argv[1], "windows") == 0                ? Windows(display)
                 : std::strcmp(argv[1], "keywindow") == 0              ? KeyWindow(display)
                 : std::strcmp(argv[1], "host") == 0                   ? Host(display)
                 : std::strcmp(argv[1], "wm") == 0                     ? WindowManager(display)
                 : argc == 3 && std::strcmp(argv[1], "titled") == 0    ? Titled(display, argv[2])
                 : argc == 3 && std::strcmp(argv[1], "close") == 0     ? Close(display, argv[2])
                 : std::strcmp(argv[1], "grabs") == 0                  ? Grabs(display)
                 : std::strcmp(argv[1], "eachgrab") == 0               ? EachGrab(display)
                 : std::strcmp(argv[1], "holdkeyboard") == 0           ? HoldKeyboard(display)
                 : argc == 7 && std::strcmp(argv[1], "saverhost") == 0 ? SaverHost(display, argv + 2)
                 : argc == 6 && std::strcmp(argv[1], "popup") == 0     ? Popup(display, argv + 2)
                                                                       : 2;
  XCloseDisplay(display);
  return rc;
}
