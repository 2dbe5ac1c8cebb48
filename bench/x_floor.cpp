// What drawing at the saver's pace costs any X client on this machine: a
// bare Xlib program that, every 70 ms, blackens a band behind a square
// picture and copies the picture one step on, as the walking pet's frame
// does, then flushes. With --clock it also moves a clock-sized box left at
// the scrolling clock's pace (10 twips a 60 ms tick), copying it wherever it
// reaches a new pixel and blackening the column it left. Nothing else: no
// toolkit, no rules. It draws in a full-screen window of its own, or with
// --root in the root window, a window it did not make, as a daemon's hack
// draws. Runs until it is killed; the benchmark reads its CPU time and the X
// server's beside the saver's.
//   x_floor [--picture PIXELS] [--clock TWIPS_PER_PIXEL] [--root]
#include <X11/Xlib.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStepMs = 70;
constexpr double kClockTickMs = 60, kClockStepTwips = 10, kClockW = 2655, kClockH = 735;

double MsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 100;
  double clock_tpp = 0;  // no clock
  bool root = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--picture") && i + 1 < argc) size = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--clock") && i + 1 < argc) clock_tpp = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--root")) root = true;
    else return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const int screen = DefaultScreen(d);
  const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
  Window w = RootWindow(d, screen);
  if (!root) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    w = XCreateWindow(d, w, 0, 0, sw, sh, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, w);
  }
  XGCValues values{};
  values.graphics_exposures = False;  // as the saver copies: no NoExpose event back for each
  const GC gc = XCreateGC(d, w, GCGraphicsExposures, &values);
  const auto filled = [&](int pw, int ph, unsigned long colour) {
    const Pixmap p = XCreatePixmap(d, w, pw, ph, DefaultDepth(d, screen));
    XSetForeground(d, gc, colour);
    XFillRectangle(d, p, gc, 0, 0, pw, ph);
    return p;
  };
  const Pixmap picture = filled(size, size, 0xc08060);
  const int box_w = clock_tpp ? static_cast<int>(std::ceil(kClockW / clock_tpp)) : 0;
  const int box_h = clock_tpp ? static_cast<int>(std::ceil(kClockH / clock_tpp)) : 0;
  const Pixmap box = clock_tpp ? filled(box_w, box_h, 0x60c0ff) : 0;
  XSetForeground(d, gc, BlackPixel(d, screen));
  if (root) XFillRectangle(d, w, gc, 0, 0, sw, sh);
  XSync(d, False);

  // The pet's step: 50 twips across and 20 down, about 3 pixels and 1 at 96 dpi.
  const int dx = std::max(1, size * 3 / 100), dy = std::max(1, size / 100);
  int x = sw / 2, y = sh / 4;
  const int box_y = sh / 2;
  int box_x = -1;
  timespec start, next;
  clock_gettime(CLOCK_MONOTONIC, &start);
  next = start;
  for (;;) {
    next.tv_nsec += kStepMs * 1'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    XFillRectangle(d, w, gc, x + size - dx, y, dx, size);
    XFillRectangle(d, w, gc, x, y, size, dy);
    x = x > size ? x - dx : sw / 2;
    y = y < sh - 2 * size ? y + dy : sh / 4;
    XCopyArea(d, picture, w, gc, 0, 0, size, size, x, y);
    if (box) {
      // Right to left across the screen's right half, again and again.
      const double twips = std::fmod(std::floor(MsSince(start) / kClockTickMs) * kClockStepTwips, sw / 2 * clock_tpp);
      const int bx = sw - box_w - static_cast<int>(std::lround(twips / clock_tpp));
      if (bx != box_x) {
        if (box_x > bx) {
          XFillRectangle(d, w, gc, bx + box_w, box_y, box_x - bx, box_h);
        } else if (box_x >= 0) {
          XFillRectangle(d, w, gc, box_x, box_y, box_w, box_h);  // wrapped round
        }
        XCopyArea(d, box, w, gc, 0, 0, box_w, box_h, bx, box_y);
        box_x = bx;
      }
    }
    XFlush(d);  // which reads what has come in, too
    while (XEventsQueued(d, QueuedAlready)) {
      XEvent e;
      XNextEvent(d, &e);
    }
  }
}
