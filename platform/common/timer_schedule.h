// When a backend wakes up for a form's timers. Every wakeup costs both this
// program and the display server far more than the little a tick does, so
// ticks that fall close together share one: a tick with a tolerance waits,
// up to that many milliseconds, for another timer's next tick, and runs
// just before it. A tick with none to wait for runs on time. Ticks are never
// early, keep their timer's rhythm (each one interval after the one before,
// not after the moment it ran), and are dropped only when the backend could
// not wake for longer than an interval beyond the tolerance (a stalled or
// suspended machine), as a busy system drops timer messages.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "forms.h"

namespace nupika {

class TimerSchedule {
 public:
  // Milliseconds on a clock that never goes back; the origin is the caller's.
  using Ms = double;
  // Such a clock: the steady clock every backend but Windows' wakes by.
  static Ms SteadyNow() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  TimerSchedule() = default;
  TimerSchedule(const TimerSchedule&) = delete;
  TimerSchedule& operator=(const TimerSchedule&) = delete;
  // Lets go of the driven form's timers: the form may outlive its window.
  ~TimerSchedule();

  // What every backend does with a saver form: each of its timers starts from
  // now(), and starts again whenever its interval is set, after which
  // `replan` runs, where the backend sets its one wakeup to PlanWake().
  // `replan` also runs once at the end, for the first wakeup.
  void Drive(SaverForm& form, std::function<Ms()> now, std::function<void()> replan);
  // Runs the driven form's ticks that are due at the planned wakeup.
  void RunDue(Ms now) {
    RunDue(now, [this](Timer& timer) { form_->TimerTick(timer); });
  }

  // The timer starts, or starts again, from `now` with its current interval;
  // an interval of 0 stops it. Call it whenever the interval is set.
  void Restart(Timer& timer, Ms now);

  // When to wake next; nothing while no timer runs.
  std::optional<Ms> NextWake() const;
  // The same, remembered as the wakeup a backend now waits for.
  std::optional<Ms> PlanWake();

  // Runs `tick` for each tick due at the planned wakeup, the earliest first.
  // A toolkit keeps time by another clock and may call a hair before the
  // planned moment by this one: when it calls, the moment counts as come.
  template <class Tick>
  void RunDue(Ms now, Tick tick) {
    now = std::max(now, planned_);
    while (Timer* timer = TakeDue(now)) tick(*timer);
  }

  // The next tick due at `now` (the earliest due first), its timer moved on
  // to its following tick; nullptr once none is due. Take them one at a time
  // and run each before taking the next, since a tick may restart a timer.
  Timer* TakeDue(Ms now);

 private:
  struct Entry {
    Timer* timer;
    Ms due;
  };
  std::vector<Entry> entries_;
  Ms planned_ = 0;
  SaverForm* form_ = nullptr;
  std::vector<Timer*> driven_;
};

}  // namespace nupika
