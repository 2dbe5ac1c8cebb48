// Starts the saver and times, from the moment it is started, when its
// full-screen window is first viewable and when the pet's first frame is
// first on the screen (lit pixels where the walker puts it).
//   first_frame PROGRAM X Y W H [SWITCH...]   ->   "window_ms frame_ms pid"
// The switch is "/s" unless others are given; with others (a daemon's
// "-root") the saver has no window of its own, and window_ms is -1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

static bool FullScreenWindow(Display* d) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  bool found = false;
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      found = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == sw && a.height == sh;
    }
  }
  if (children) XFree(children);
  return found;
}

static bool Lit(Display* d, int x, int y, int w, int h) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int j = 0; j < h && !lit; ++j)
    for (int i = 0; i < w && !lit; ++i) lit = XGetPixel(image, i, j) != 0;
  XDestroyImage(image);
  return lit;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: first_frame PROGRAM X Y W H [SWITCH...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  // What a hack drew on the root window stays there after it: wipe it.
  XClearWindow(d, DefaultRootWindow(d));
  XSync(d, False);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The saver outlives this tool: keep it off our output, which the caller reads to its end.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    char saver_switch[] = "/s";
    char* own[] = {argv[1], saver_switch, nullptr};
    if (argc > 6) {
      argv[5] = argv[1];
      execv(argv[1], argv + 5);
    } else {
      execv(argv[1], own);
    }
    _exit(127);
  }
  auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  const bool own_window = argc == 6;
  double window_ms = -1, frame_ms = -1;
  while (ms() < 5000 && frame_ms < 0) {
    if (own_window && window_ms < 0 && FullScreenWindow(d)) window_ms = ms();
    if ((window_ms >= 0 || !own_window) && Lit(d, x, y, w, h)) frame_ms = ms();
    usleep(500);
  }
  std::printf("%.1f %.1f %d\n", window_ms, frame_ms, static_cast<int>(pid));
  XCloseDisplay(d);
  return frame_ms < 0;
}
