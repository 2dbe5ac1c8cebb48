// The saver's one thread: it waits on the compositor's socket and on the
// wakeup of the form's timer schedule together, and ends the program when
// the compositor goes.
#pragma once

#include <functional>

#include "forms.h"
#include "timer_schedule.h"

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

class EventLoop {
 public:
  explicit EventLoop(wl_display* display) : display_(display) {}
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The timer the schedule wakes the loop by; without one the program ends.
  void OpenTimer();
  // The form's timers run from now, woken for by the timer.
  void Drive(SaverForm& form);
  // Dispatches the compositor's events and runs the form's ticks until the
  // program ends: `before_wait` draws what waits before every wait,
  // `after_ticks` what the ticks changed.
  [[noreturn]] void Run(const std::function<void()>& before_wait, const std::function<void()>& after_ticks);

 private:
  void PlanWake();

  wl_display* display_;
  TimerSchedule schedule_;
  int timer_fd_ = -1;
};

}  // namespace nupika::wayland
