#include "saver_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>

#include "picture_cache.h"
#include "screens.h"
#include "wake_loop.h"
#include "window_names.h"
#include "x_connection.h"

namespace nupika::fltk {

SaverWindow* SaverWindow::current_ = nullptr;

namespace {

// A grab held by another client is often let go within moments (a menu,
// a key held down): asked for quickly at first, then at a calmer pace.
constexpr TimerSchedule::Ms kQuickGrabRetryMs = 20;
constexpr TimerSchedule::Ms kQuickGrabsForMs = 2000;
constexpr TimerSchedule::Ms kGrabRetryMs = 250;
// Well within a second, and no busy fight with a program that raises
// itself back over the saver.
constexpr TimerSchedule::Ms kRaiseGapMs = 100;

// The root window's extent: every monitor, as a locker covers them.
PixelRect WholeScreen() { return {0, 0, DisplayWidth(fl_display, fl_screen), DisplayHeight(fl_display, fl_screen)}; }

}  // namespace

SaverWindow::SaverWindow(SaverForm& form, SaverLayout& layout, bool cursor_visible)
    : Fl_Window(0, 0, 1, 1),
      form_(form),
      layout_(layout),
      painter_(form, layout),
      black_screens_(form, layout),
      cursor_visible_(cursor_visible) {
  end();
  resize(layout_.window.x, layout_.window.y, layout_.window.w, layout_.window.h);
  // Override-redirect: no frame, no taskbar entry, above every managed window.
  set_override();
  color(FL_BLACK);
  box(FL_NO_BOX);
  callback([](Fl_Widget*, void*) {});  // never closed but by ending the program
  current_ = this;
}

SaverWindow::~SaverWindow() {
  Fl::remove_handler(OnScreensChanged);
  Fl::remove_system_handler(OnRootEvent);
  if (current_ == this) current_ = nullptr;
}

void SaverWindow::Run() {
  fl_open_display();
  EndWhenTheDisplayGoes();
  // Under a locker's screen nothing is shown: the lock stays as it is.
  if (LockerHolds()) form_.Close();
  form_.Load();
  schedule_.Drive(form_, Now, [] {});  // the loop asks the schedule at every turn
  Fl::add_handler(OnScreensChanged);
  show();
  NameWindow(fl_xid(this), nullptr);
  // FLTK shows a new window within one monitor; this one spans them all.
  const PixelRect& r = layout_.window;
  XMoveResizeWindow(fl_display, fl_xid(this), r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  black_screens_.Show(cursor_visible_);
  // Copies need no exposure events back: nothing covers this window for
  // long, and what a popup covered comes back as an exposure.
  make_current();
  XSetGraphicsExposures(fl_display, fl_gc, False);
  // A popup or notification mapped later stands above an override-redirect
  // window too: the root's children tell when one is mapped or raised.
  const Window root = RootWindow(fl_display, fl_screen);
  XWindowAttributes root_attributes;
  if (XGetWindowAttributes(fl_display, root, &root_attributes)) {
    XSelectInput(fl_display, root, root_attributes.your_event_mask | SubstructureNotifyMask);
  }
  // The server's own screen saver coming on is what xss-lock starts its
  // locker on.
  int saver_event = 0, saver_error = 0;
  if (XScreenSaverQueryExtension(fl_display, &saver_event, &saver_error)) {
    server_saver_event_ = saver_event + ScreenSaverNotify;
    XScreenSaverSelectInput(fl_display, root, ScreenSaverNotifyMask);
  }
  Fl::add_system_handler(OnRootEvent, this);
  ApplyCursor();
  GrabInput();
  RunWakeLoop(form_, schedule_, *this, Now);
}

bool SaverWindow::Dispatch() {
  // The wakeups are the schedule's, waited for on the X connection itself,
  // as a bare client waits: FLTK's own loop costs a tenth more at each. FLTK
  // still reads the events, hands them to handle() and draws what they
  // exposed, but only when there are some.
  if (connection_.Readable()) {
    Fl::wait(0);
    Fl::flush();
    connection_.Read();
  }
  return true;
}

std::optional<TimerSchedule::Ms> SaverWindow::RunOwn(TimerSchedule::Ms now) {
  if ((!keyboard_grabbed_ || !pointer_grabbed_) && now >= next_grab_) {
    TakeGrabs();
    next_grab_ = now + (now - grabs_from_ < kQuickGrabsForMs ? kQuickGrabRetryMs : kGrabRetryMs);
  }
  if (restack_due_ && now >= next_raise_) {
    restack_due_ = false;
    KeepOnTop();
    next_raise_ = now + kRaiseGapMs;
  }
  std::optional<TimerSchedule::Ms> due;
  if (!keyboard_grabbed_ || !pointer_grabbed_) due = next_grab_;
  if (restack_due_) due = std::min(due.value_or(next_raise_), next_raise_);
  return due;
}

void SaverWindow::CursorChanged(bool visible) {
  if (!current_) return;
  current_->cursor_visible_ = visible;
  current_->ApplyCursor();
}

int SaverWindow::OnScreensChanged(int event) {
  if (event != FL_SCREEN_CONFIGURATION_CHANGED || !current_) return 0;
  SaverWindow& window = *current_;
  // The pet's rules read the new stage at their next step, the clock is
  // placed on it at once.
  window.layout_ = ReadSaverLayout();
  const PixelRect& r = window.layout_.window;
  window.resize(r.x, r.y, r.w, r.h);
  window.form_.StageChanged();
  window.redraw();
  return 0;  // others may want to know too
}

void SaverWindow::ApplyCursor() {
  if (!shown()) return;
  cursor(cursor_visible_ ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
  black_screens_.ShowCursor(cursor_visible_);
}

void SaverWindow::ReleaseInput() {
  if (!fl_display) return;
  XUngrabKeyboard(fl_display, CurrentTime);
  XUngrabPointer(fl_display, CurrentTime);
  XSync(fl_display, False);
}

void SaverWindow::GrabInput() {
  // An override-redirect window is viewable as soon as it is mapped, so the
  // grabs can be had at once unless another client holds one. The loop asks
  // again while the pet already walks: a client that holds a grab for good
  // (a locked screen's, a game's) has our keys meanwhile.
  TakeGrabs();
  if (const Window xid = fl_xid(this)) XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  Fl::focus(this);
  grabs_from_ = Now();
  next_grab_ = grabs_from_ + kQuickGrabRetryMs;
}

bool SaverWindow::TakeGrabs() {
  const Window xid = fl_xid(this);
  if (!xid) return false;
  if (!keyboard_grabbed_) {
    keyboard_grabbed_ = XGrabKeyboard(fl_display, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }
  if (!pointer_grabbed_) {
    pointer_grabbed_ = XGrabPointer(fl_display, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, kNoXid, kNoXid, CurrentTime) == GrabSuccess;
  }
  return keyboard_grabbed_ && pointer_grabbed_;
}

int SaverWindow::OnRootEvent(void* event, void* window) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  auto& self = *static_cast<SaverWindow*>(window);
  // Input on another X screen: FLTK knows no window there.
  if (self.black_screens_.Handle(e)) {
    self.Repaint();
    return 1;
  }
  const Window xid = fl_xid(&self);
  const Window root = RootWindow(fl_display, fl_screen);
  if (e.type == self.server_saver_event_) {
    const auto& notify = reinterpret_cast<const XScreenSaverNotifyEvent&>(e);
    ScreenWhileShowing seen;
    seen.server_saver_on = notify.state == ScreenSaverOn;
    if (JudgeScreen(seen) == ScreenVerdict::End) self.form_.Close();
    return 0;
  }
  bool restacked = false;
  switch (e.type) {
    case MapNotify:
      restacked = e.xmap.event == root && e.xmap.window != xid;
      if (restacked) self.mapped_.push_back(e.xmap.window);
      break;
    case ConfigureNotify:
      restacked = e.xconfigure.event == root && e.xconfigure.window != xid;
      break;
    case CirculateNotify:
      restacked = e.xcirculate.event == root && e.xcirculate.window != xid && e.xcirculate.place == PlaceOnTop;
      break;
    default:
      break;
  }
  if (restacked) self.restack_due_ = true;
  return 0;  // FLTK and other handlers see it too
}

std::vector<OtherWindow> SaverWindow::OthersWindows(Window above) {
  std::vector<OtherWindow> found;
  const Window root = RootWindow(fl_display, fl_screen);
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(fl_display, root, &root_return, &parent, &children, &count)) return found;
  // A window may be gone by the time it is asked about; its error is no news.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const auto add = [&found](Window w) {
    XWindowAttributes a;
    if (XGetWindowAttributes(fl_display, w, &a) && a.map_state == IsViewable) {
      found.push_back(
          {{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width}, a.override_redirect == True});
    }
  };
  // Bottom to top: what comes after `above` stands above it.
  bool counting = above == 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == above) {
      counting = true;
    } else if (counting && children[i] != fl_xid(this)) {
      add(children[i]);
    }
  }
  for (const Window w : mapped_) {
    if (std::find(children, children + count, w) == children + count) add(w);
  }
  XSetErrorHandler(previous);
  if (children) XFree(children);
  return found;
}

bool SaverWindow::LockerHolds() {
  const Window root = RootWindow(fl_display, fl_screen);
  // Asked on the root, as the window is not there yet; let go at once.
  const bool keyboard =
      XGrabKeyboard(fl_display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (keyboard) XUngrabKeyboard(fl_display, CurrentTime);
  const bool pointer = XGrabPointer(fl_display, root, False, 0, GrabModeAsync, GrabModeAsync, kNoXid, kNoXid,
                                    CurrentTime) == GrabSuccess;
  if (pointer) XUngrabPointer(fl_display, CurrentTime);
  if (keyboard && pointer) return false;  // the common case: no window need be asked about
  return LockHoldsTheScreen(OthersWindows(), WholeScreen(), true);
}

void SaverWindow::KeepOnTop() {
  const Window xid = fl_xid(this);
  if (!xid) return;
  ScreenWhileShowing seen;
  seen.screen = WholeScreen();
  seen.above = OthersWindows(xid);
  mapped_.clear();
  switch (JudgeScreen(seen)) {
    case ScreenVerdict::End:
      form_.Close();
      break;
    case ScreenVerdict::RaiseOver:
      XRaiseWindow(fl_display, xid);
      break;
    case ScreenVerdict::KeepShowing:
      break;
  }
}

int SaverWindow::handle(int event) {
  const float x = layout_.StageX(Fl::event_x());
  const float y = layout_.StageY(Fl::event_y());
  switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      form_.KeyDown();
      break;
    case FL_PUSH:
      form_.MouseDown(x, y);
      break;
    case FL_RELEASE:
      form_.MouseUp(x, y);
      break;
    case FL_MOVE:
    case FL_DRAG:
      form_.MouseMove(x, y);
      break;
    case FL_ENTER:
    case FL_LEAVE:
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;
    default:
      return Fl_Window::handle(event);
  }
  Repaint();
  return 1;
}

void SaverWindow::draw() {
  painter_.DrawAll(w(), h());
  // FLTK leaves an exposure's clip on the window, and the steps that follow
  // draw without making it current again: unclipped, they reach the whole
  // window, not the part that was exposed.
  if (fl_clip_region()) fl_clip_region(nullptr);
  drawn_ = true;
}

void SaverWindow::Repaint() {
  const std::vector<TwipRect> damage = form_.TakeDamage();
  if (damage.empty() || !shown()) return;
  // Making it current again would unclip it at the server at every wakeup,
  // and the painter leaves no clip behind.
  if (fl_window != fl_xid(this)) make_current();
  painter_.PaintDamage(damage, w(), h());
}

}  // namespace nupika::fltk
