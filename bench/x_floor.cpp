// What drawing at the saver's pace costs any X client on this machine: a
// bare Xlib program with a full-screen window that, every 70 ms, blackens a
// band behind a 100 x 100 picture and copies the picture one step on, as the
// walking pet's frame does, then flushes. Nothing else: no toolkit, no rules.
// Runs until it is killed; the benchmark reads its CPU time and the X
// server's beside the saver's.
//   x_floor
#include <X11/Xlib.h>
#include <time.h>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const int screen = DefaultScreen(d);
  const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(d, screen);
  const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, sw, sh, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, w);
  const Pixmap picture = XCreatePixmap(d, w, 100, 100, DefaultDepth(d, screen));
  XGCValues values{};
  values.graphics_exposures = False;  // as the saver copies: no NoExpose event back for each
  const GC gc = XCreateGC(d, w, GCGraphicsExposures, &values);
  XSetForeground(d, gc, 0xc08060);
  XFillRectangle(d, picture, gc, 0, 0, 100, 100);
  XSetForeground(d, gc, BlackPixel(d, screen));
  XSync(d, False);

  // The pet's step: 50 twips across and 20 down, about 3 pixels and 1.
  int x = sw / 2, y = sh / 4;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += 70'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    XFillRectangle(d, w, gc, x + 97, y, 3, 100);
    XFillRectangle(d, w, gc, x, y, 100, 1);
    x = x > 100 ? x - 3 : sw / 2;
    y = y < sh - 200 ? y + 1 : sh / 4;
    XCopyArea(d, picture, w, gc, 0, 0, 100, 100, x, y);
    XFlush(d);  // which reads what has come in, too
    while (XEventsQueued(d, QueuedAlready)) {
      XEvent e;
      XNextEvent(d, &e);
    }
  }
}
