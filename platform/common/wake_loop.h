// The saver's one thread, the same in every backend: each turn it handles
// what came, runs the form's ticks that are due and repaints what they
// changed, makes a pet frame ready while nothing is due soon, and otherwise
// waits for the next event or wakeup. Only reading the events and the wait
// itself are the backend's (poll on a descriptor, a message wait, ...).
#pragma once

#include <optional>

#include "forms.h"
#include "timer_schedule.h"

namespace nupika {

// What a turn does once the events are handled.
struct WakeStep {
  enum class Kind { RunDue, PrepareFrame, Wait };
  Kind kind = Kind::Wait;
  // The wait's end; nothing: until an event comes.
  std::optional<TimerSchedule::Ms> until;
  bool operator==(const WakeStep&) const = default;
};

// A frame takes a few milliseconds at most; one is made ready only while the
// next wakeup is at least this far off, so that it never holds a tick back.
inline constexpr TimerSchedule::Ms kFrameRoomMs = 20;

// The plan of a turn at `now`: `wake` is the schedule's next wakeup, `own`
// the backend's own next deadline (a grab to ask for again), `frame_waiting`
// whether a pet frame still waits to be made ready.
WakeStep PlanWakeStep(TimerSchedule::Ms now, std::optional<TimerSchedule::Ms> wake,
                      std::optional<TimerSchedule::Ms> own, bool frame_waiting);

// What a backend does at each step of the loop.
class WakeBackend {
 public:
  virtual ~WakeBackend() = default;
  // Reads and handles what came during the last wait (events, exposures,
  // with what they draw); false ends the loop (the window has gone).
  virtual bool Dispatch() = 0;
  // Runs the backend's own timed work due at `now`; when it is next due.
  virtual std::optional<TimerSchedule::Ms> RunOwn(TimerSchedule::Ms /*now*/) { return std::nullopt; }
  // Between two ticks due at one wakeup, where each is to be shown apart.
  virtual void BetweenTicks() {}
  // Draws what the ticks changed.
  virtual void Repaint() = 0;
  // A pet frame waits to be made ready, and making one now is the backend's.
  virtual bool FrameWaiting() const { return false; }
  virtual void PrepareFrame() {}
  // Sends what was drawn and waits for an event, or until `until` (nothing:
  // for an event only). True where the wait ended by its deadline by a clock
  // of the system's own, which may run a hair ahead of the loop's: the
  // deadline then counts as come.
  virtual bool Wait(std::optional<TimerSchedule::Ms> until) = 0;
};

// Turns the loop for `form`, whose timers `schedule` drives (on the clock
// `now` tells), until the backend's Dispatch ends it.
void RunWakeLoop(SaverForm& form, TimerSchedule& schedule, WakeBackend& backend, TimerSchedule::Ms (*now)());

}  // namespace nupika
