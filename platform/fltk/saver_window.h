#pragma once

#include "x11.h"

#include <FL/Fl_Window.H>

#include <optional>
#include <vector>

#include "black_screens.h"
#include "forms.h"
#include "lock_rule.h"
#include "scene_painter.h"
#include "screen_layout.h"
#include "timer_schedule.h"
#include "wake_loop.h"
#include "x_connection.h"

namespace nupika::fltk {

// The full-screen saver window: draws the form's scene and forwards its
// events. It covers every monitor of its X screen, the scene on the
// layout's stage, and has the display's other X screens covered black.
// Input belongs to it while it runs: it grabs keyboard and pointer, until
// a screen locker comes (lock_rule.h).
class SaverWindow final : public Fl_Window, private WakeBackend {
 public:
  // `layout` is the runtime's, which this window keeps up to date.
  SaverWindow(SaverForm& form, SaverLayout& layout, bool cursor_visible);
  ~SaverWindow() override;

  // Load, show, grab input, then deliver events and timer ticks until the
  // program ends.
  void Run();

  // The pointer's display counter crossed zero.
  static void CursorChanged(bool visible);
  // Lets go of keyboard and pointer; part of every way out.
  static void ReleaseInput();

 private:
  int handle(int event) override;
  void draw() override;

  void ApplyCursor();
  // The monitors changed: cover them anew and draw everything again.
  static int OnScreensChanged(int event);
  void GrabInput();
  // Takes whichever grab it does not hold yet; true once it holds both.
  bool TakeGrabs();
  // Another top-level was mapped or restacked: a popup or a locker may
  // stand above; or the server's own screen saver came on; or input came
  // on another X screen, which goes to the exit rules.
  static int OnRootEvent(void* event, void* window);
  // Looks at what stands above the window: raises it over a popup, ends
  // the saver for a locker.
  void KeepOnTop();
  // The viewable top-levels of other programs, all of them or (from
  // `above`) those that stand above that window; with the windows mapped
  // outside the root's list of children (the compositing overlay), which
  // stand above every other.
  std::vector<OtherWindow> OthersWindows(Window above = 0);
  // A locker holds the screen as the saver is about to show.
  bool LockerHolds();
  // The wake loop's steps: FLTK reads the events, the window asks again
  // for the grabs it lacks and looks at what stands above it.
  bool Dispatch() override;
  std::optional<TimerSchedule::Ms> RunOwn(TimerSchedule::Ms now) override;
  // Redraws what the last event changed.
  void Repaint() override;
  // Once the window is drawn: the time before the first step is idle.
  bool FrameWaiting() const override { return drawn_ && !pictures_ready_; }
  void PrepareFrame() override { pictures_ready_ = ConnectionSteps::PrepareFrame(layout_.scale); }
  bool Wait(std::optional<TimerSchedule::Ms> until) override { return connection_.Wait(until); }

  SaverForm& form_;
  SaverLayout& layout_;
  ScenePainter painter_;        // after the layout it draws by
  BlackScreens black_screens_;  // the display's other X screens
  bool cursor_visible_;
  bool keyboard_grabbed_ = false;
  bool pointer_grabbed_ = false;
  TimerSchedule::Ms next_grab_ = 0;   // the next try for a grab it lacks
  TimerSchedule::Ms grabs_from_ = 0;  // when it first asked for them
  bool restack_due_ = false;
  std::vector<Window> mapped_;        // mapped since KeepOnTop last looked
  int server_saver_event_ = -1;       // the server's ScreenSaverNotify, where it has the extension
  TimerSchedule::Ms next_raise_ = 0;  // raises are spaced, should another program raise itself back
  bool drawn_ = false;
  bool pictures_ready_ = false;
  ConnectionSteps connection_;
  TimerSchedule schedule_;

  static SaverWindow* current_;
};

}  // namespace nupika::fltk
