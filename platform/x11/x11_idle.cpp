#include "x11_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

namespace nupika::x11 {

namespace {

constexpr const char* kXScreenSaverMark = "_SCREENSAVER_VERSION";

XSyncValue Value(std::int64_t v) {
  XSyncValue value;
  XSyncIntsToValue(&value, static_cast<unsigned int>(v & 0xFFFFFFFF), static_cast<int>(v >> 32));
  return value;
}

// Xlib ends the process when the server's connection breaks, after this
// handler; the source sees the end on the socket first, so this runs only
// where Xlib meets it in a call of its own.
int ServerGone(Display*) {
  std::fputs("nupika: the X server has gone; nupika --idle ends\n", stderr);
  std::_Exit(1);
}

// A window that has gone before its properties were asked for (a menu
// that closed at once) is no fault of the waiting; Xlib's own handler
// would end the process.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

class X11Idle final : public WaitSource {
 public:
  X11Idle(Display* display, XSyncCounter idletime, int sync_event, std::int64_t idle_ms)
      : display_(display), idletime_(idletime), sync_event_(sync_event), idle_ms_(idle_ms) {
    mark_ = XInternAtom(display_, kXScreenSaverMark, False);
    root_ = DefaultRootWindow(display_);
    // New windows on the root, to find XScreenSaver's daemon window when it
    // comes (the version property on it, or on the root for older ones).
    XSelectInput(display_, root_, PropertyChangeMask | SubstructureNotifyMask);
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = idletime_;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = Value(idle_ms_);
    attributes.trigger.test_type = XSyncPositiveComparison;
    attributes.delta = Value(0);
    attributes.events = True;
    alarm_ = XSyncCreateAlarm(
        display_, XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents,
        &attributes);
  }
  ~X11Idle() override {
    if (!gone_) XCloseDisplay(display_);
  }

  int Fd() const override { return ConnectionNumber(display_); }

  void Start(WaitReport& report) override {
    if (Marked(root_)) host_window_ = root_;
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root_, &root_back, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !host_window_; ++i) {
        if (Marked(children[i])) host_window_ = children[i];
      }
      if (children) XFree(children);
    }
    report.OtherHost(host_window_ ? "XScreenSaver" : "");
    int timeout = 0, interval = 0, prefer_blanking = 0, allow_exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &prefer_blanking, &allow_exposures);
    report.DisplayBlanksAfter(timeout);
    XFlush(display_);
  }

  void Dispatch(WaitReport& report) override {
    // The server gone: an end seen on the socket itself, before Xlib meets
    // it and ends the process from under the waiting.
    char byte;
    const ssize_t peek = ::recv(Fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peek == 0) {
      gone_ = true;
      report.Lost("the X server has gone");
      return;
    }
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == sync_event_ + XSyncAlarmNotify) {
        const auto& alarm = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
        if (alarm.alarm == alarm_ && alarm.state != XSyncAlarmDestroyed) Triggered(alarm.counter_value, report);
      } else {
        Watched(event, report);
      }
    }
  }

  // Events Xlib has already read off the socket while answering a call
  // wake nobody: the source is due at once.
  std::optional<std::int64_t> DeadlineMs() const override {
    if (!gone_ && XEventsQueued(display_, QueuedAlready) > 0) return 0;
    return std::nullopt;
  }

  void Flush() override {
    if (!gone_) XFlush(display_);
  }

 private:
  // The alarm has gone off: the idle time is reached, or input came after
  // it, as the counter's value then tells. Then the other alarm waits:
  // input (the counter back below the idle time), or the idle time again.
  void Triggered(const XSyncValue& counter, WaitReport& report) {
    XSyncValue threshold = Value(idle_ms_);
    idle_ = XSyncValueGreaterOrEqual(counter, threshold);
    report.Idle(idle_);
    XSyncAlarmAttributes attributes{};
    attributes.trigger.wait_value = Value(idle_ ? idle_ms_ - 1 : idle_ms_);
    attributes.trigger.test_type = idle_ ? XSyncNegativeComparison : XSyncPositiveComparison;
    XSyncChangeAlarm(display_, alarm_, XSyncCAValue | XSyncCATestType, &attributes);
  }

  // A window of the root's: XScreenSaver's, where it carries the mark.
  void Watched(const XEvent& event, WaitReport& report) {
    switch (event.type) {
      case CreateNotify:
        if (event.xcreatewindow.parent != root_) break;
        // Its properties only while it is the root's own: a window a window
        // manager takes into a frame is an application's.
        XSelectInput(display_, event.xcreatewindow.window, PropertyChangeMask);
        if (Marked(event.xcreatewindow.window)) Found(event.xcreatewindow.window, report);
        break;
      case ReparentNotify:
        if (event.xreparent.parent != root_) XSelectInput(display_, event.xreparent.window, NoEventMask);
        break;
      case PropertyNotify:
        if (event.xproperty.atom != mark_) break;
        if (event.xproperty.state == PropertyNewValue) Found(event.xproperty.window, report);
        else if (event.xproperty.window == host_window_) Found(0, report);
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == host_window_) Found(0, report);
        break;
      default:
        break;
    }
  }

  void Found(Window window, WaitReport& report) {
    host_window_ = window;
    report.OtherHost(window ? "XScreenSaver" : "");
  }

  bool Marked(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, mark_, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                          &after, &data);
    if (data) XFree(data);
    return status == Success && type != 0;
  }

  Display* display_;
  XSyncCounter idletime_;
  int sync_event_;
  std::int64_t idle_ms_;
  Window root_ = 0;
  Atom mark_ = 0;
  XSyncAlarm alarm_ = 0;
  Window host_window_ = 0;  // XScreenSaver's, while it runs
  bool idle_ = false;
  bool gone_ = false;
};

XSyncCounter IdleTimeCounter(Display* display) {
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  XSyncCounter found = 0;
  for (int i = 0; i < count; ++i) {
    if (std::string(counters[i].name) == "IDLETIME") found = counters[i].counter;
  }
  if (counters) XSyncFreeSystemCounterList(counters);
  return found;
}

}  // namespace

std::unique_ptr<WaitSource> ConnectIdle(const std::optional<std::string>& name, std::int64_t idle_ms,
                                        std::string& why) {
  if (!name || name->empty()) return nullptr;
  XSetIOErrorHandler(ServerGone);
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(name->c_str());
  if (!display) {
    why = "the X server " + *name + " cannot be reached";
    return nullptr;
  }
  int sync_event = 0, sync_error = 0, major = 0, minor = 0;
  XSyncCounter idletime = 0;
  if (XSyncQueryExtension(display, &sync_event, &sync_error) && XSyncInitialize(display, &major, &minor)) {
    idletime = IdleTimeCounter(display);
  }
  if (!idletime) {
    XCloseDisplay(display);
    why = "the X server " + *name + " tells no idle time (no SYNC IDLETIME counter)";
    return nullptr;
  }
  return std::make_unique<X11Idle>(display, idletime, sync_event, idle_ms);
}

}  // namespace nupika::x11
