// The saver's one thread: the wake loop waiting on the compositor's socket
// until the form's next wakeup, which ends the program when the compositor
// goes.
#pragma once

#include <functional>
#include <optional>

#include "forms.h"
#include "timer_schedule.h"
#include "wake_loop.h"

struct wl_display;

namespace nupika::wayland {

// Dispatches the compositor's events until `done` says so, or until
// `deadline` (TimerSchedule::SteadyNow's clock) or the connection fails;
// what `done` says then.
bool DispatchUntil(wl_display* display, TimerSchedule::Ms deadline, const std::function<bool()>& done);

// Waits until the compositor has answered everything sent so far, or until
// `deadline`; false when it did not answer by then or the connection failed.
bool RoundtripBy(wl_display* display, TimerSchedule::Ms deadline);

// The compositor went: nothing is left to show or give back.
[[noreturn]] void ConnectionLost();

class EventLoop final : private WakeBackend {
 public:
  explicit EventLoop(wl_display* display) : display_(display) {}
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The form's timers run from now.
  void Drive(SaverForm& form);
  // Dispatches the compositor's events and runs the form's ticks until the
  // program ends: `before_wait` draws what waits before every wait,
  // `after_ticks` what the ticks changed, and `prepare_frame` makes one more
  // pet frame ready while nothing is due soon (false once none is left).
  [[noreturn]] void Run(const std::function<void()>& before_wait, const std::function<void()>& after_ticks,
                        const std::function<bool()>& prepare_frame);

 private:
  // The wake loop's steps.
  bool Dispatch() override;
  void Repaint() override { after_ticks_(); }
  bool FrameWaiting() const override { return !pictures_ready_; }
  void PrepareFrame() override;
  bool Wait(std::optional<TimerSchedule::Ms> until) override;

  wl_display* display_;
  SaverForm* form_ = nullptr;
  TimerSchedule schedule_;
  std::function<void()> before_wait_;
  std::function<void()> after_ticks_;
  std::function<bool()> prepare_frame_;
  bool pictures_ready_ = false;
};

}  // namespace nupika::wayland
