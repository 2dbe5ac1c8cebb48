/*
 * Picks and carries out one step per turn of a backend's loop. Events and the backend's own work
 * come before PlanWake, so a timer they restart is already in the plan.
 */
#include "wake_loop.h"

#include <algorithm>

namespace nupika {

WakeStep PlanWakeStep(TimerSchedule::Ms now, std::optional<TimerSchedule::Ms> wake,
                      std::optional<TimerSchedule::Ms> own, bool frame_waiting) {
  if (wake && *wake <= now) return {WakeStep::Kind::RunDue, std::nullopt};
  // At 1000, a wakeup at 1015 puts the frame off and one at 1020 lets it be made; the backend's
  // own deadline is not weighed here.
  if (frame_waiting && (!wake || *wake - now >= kFrameRoomMs)) return {WakeStep::Kind::PrepareFrame, std::nullopt};
  std::optional<TimerSchedule::Ms> until = wake;
  if (own) until = std::min(until.value_or(*own), *own);
  return {WakeStep::Kind::Wait, until};
}

void RunWakeLoop(SaverForm& form, TimerSchedule& schedule, WakeBackend& backend, TimerSchedule::Ms (*now)()) {
  TimerSchedule::Ms come = 0;  // the last deadline a wait ended by
  while (backend.Dispatch()) {
    // After a wait ended by its deadline, now() may still read just short of it; taking the later
    // of the two avoids planning that same wait again.
    const TimerSchedule::Ms at = std::max(now(), come);
    const std::optional<TimerSchedule::Ms> own = backend.RunOwn(at);
    const WakeStep step = PlanWakeStep(at, schedule.PlanWake(), own, backend.FrameWaiting());
    switch (step.kind) {
      case WakeStep::Kind::RunDue: {
        bool first = true;
        schedule.RunDue(at, [&](Timer& timer) {
          if (!first) backend.BetweenTicks();
          first = false;
          form.TimerTick(timer);
        });
        backend.Repaint();
        break;
      }
      case WakeStep::Kind::PrepareFrame:
        backend.PrepareFrame();
        break;
      case WakeStep::Kind::Wait:
        if (backend.Wait(step.until) && step.until) come = *step.until;
        break;
    }
  }
}

}  // namespace nupika
