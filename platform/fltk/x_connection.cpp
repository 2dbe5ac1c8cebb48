#include "x_connection.h"

#include "x11.h"

#include <FL/Fl.H>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "picture_cache.h"

namespace nupika::fltk {

namespace {

void IgnoreWarning(const char*, ...) {}

}  // namespace

void OpenSaverDisplay() {
  if (fl_display) return;
  // Every key ends the saver: no input method, so neither the locale's
  // compose table nor the font set for a pre-edit window (thirty-odd font
  // look-ups at the server). An input method by a name no server has fails
  // to open, and FLTK reads keys plainly; its warning about it is no news.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  setenv("XMODIFIERS", "@im=nupika-none", 1);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fl_open_display();  // FLTK's own report and exit
    return;
  }
  // FLTK 1.3 asks for these one by one as it opens the display. Asked all
  // at once, Xlib keeps the answers and FLTK's asks cost nothing; names a
  // later FLTK adds or drops only cost or spare a round trip.
  // clang-format off
  static const char* const kAtoms[] = {
      "WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "TARGETS", "CLIPBOARD", "TIMESTAMP",
      "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP", "XdndAware", "XdndSelection", "XdndEnter", "XdndTypeList",
      "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndActionCopy", "XdndFinished", "text/uri-list",
      "text/plain;charset=UTF-8", "text/plain;charset=utf-8", "text/plain", "TEXT", "COMPOUND_TEXT", "UTF8_STRING",
      "image/bmp", "image/png", "INCR", "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON_NAME",
      "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS",
      "_NET_WORKAREA", "_NET_WM_ICON", "_NET_ACTIVE_WINDOW", "XIM_SERVERS", "WM_LOCALE_NAME"};
  // clang-format on
  constexpr int kCount = static_cast<int>(std::size(kAtoms));
  Atom atoms[kCount];
  XInternAtoms(d, const_cast<char**>(kAtoms), kCount, False, atoms);
  void (*warning)(const char*, ...) = Fl::warning;
  Fl::warning = IgnoreWarning;
  fl_open_display(d);
  Fl::warning = warning;
}

bool FlushAndWait(std::optional<TimerSchedule::Ms> until) {
  XFlush(fl_display);
  if (XQLength(fl_display) > 0) return true;
  pollfd ready{ConnectionNumber(fl_display), POLLIN, 0};
  // A wakeup already past waits not at all (a negative time would wait for ever).
  return poll(&ready, 1, until ? static_cast<int>(std::ceil(std::max(0.0, *until - Now()))) : -1) > 0;
}

bool ConnectionSteps::Readable() const { return readable_ || XQLength(fl_display) > 0; }

bool ConnectionSteps::PrepareFrame(const DeviceScale& scale) {
  XFlush(fl_display);
  return !PrepareNextPetPicture(scale);
}

bool ConnectionSteps::Wait(std::optional<TimerSchedule::Ms> until) {
  readable_ = FlushAndWait(until);
  return false;
}

void EndWhenTheDisplayGoes() {
  // A write to a server already gone raises SIGPIPE, which would end the
  // program by that signal before Xlib saw the error; ignored, the write
  // fails and Xlib calls the handler, as it does for a read.
  signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler([](Display*) -> int { std::_Exit(0); });
}

}  // namespace nupika::fltk
