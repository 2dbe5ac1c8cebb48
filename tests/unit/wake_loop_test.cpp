#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "two_timer_form.h"
#include "wake_loop.h"

namespace nupika {
namespace {

using Kind = WakeStep::Kind;
constexpr std::optional<TimerSchedule::Ms> kNever;

struct PlanCase {
  const char* name;
  TimerSchedule::Ms now;
  std::optional<TimerSchedule::Ms> wake;
  std::optional<TimerSchedule::Ms> own;
  bool frame_waiting;
  WakeStep expected;
};

TEST(WakeLoopTest, PlansEachTurn) {
  // clang-format off
  const PlanCase cases[] = {
      {"a tick due now runs", 100, 100, kNever, false, {Kind::RunDue, kNever}},
      {"a tick past due runs, a frame waiting or not", 100, 90, 95, true, {Kind::RunDue, kNever}},
      {"nothing due: waits for the wakeup", 100, 170, kNever, false, {Kind::Wait, 170}},
      {"no timer, nothing of its own: waits for an event", 100, kNever, kNever, false, {Kind::Wait, kNever}},
      {"its own deadline sooner than the wakeup", 100, 170, 120, false, {Kind::Wait, 120}},
      {"its own deadline later than the wakeup", 100, 170, 350, false, {Kind::Wait, 170}},
      {"its own deadline and no timer", 100, kNever, 120, false, {Kind::Wait, 120}},
      {"a frame waits, the wakeup far off", 100, 170, kNever, true, {Kind::PrepareFrame, kNever}},
      {"a frame waits, the wakeup just the room away", 100, 100 + kFrameRoomMs, kNever, true,
       {Kind::PrepareFrame, kNever}},
      {"a frame waits, the wakeup too close for it", 100, 100 + kFrameRoomMs - 1, kNever, true,
       {Kind::Wait, 100 + kFrameRoomMs - 1}},
      {"a frame waits and no timer runs", 100, kNever, kNever, true, {Kind::PrepareFrame, kNever}},
  };
  // clang-format on
  for (const PlanCase& c : cases) {
    EXPECT_EQ(PlanWakeStep(c.now, c.wake, c.own, c.frame_waiting), c.expected) << c.name;
  }
}

TimerSchedule::Ms clock_now = 0;
TimerSchedule::Ms FakeNow() { return clock_now; }

// Waits by moving the clock on, to a hair before the deadline it reports
// as come; a frame waits until two are made.
class Recorder final : public WakeBackend {
 public:
  explicit Recorder(std::vector<std::string>& trace, int waits) : trace_(trace), waits_left_(waits) {}
  bool Dispatch() override { return waits_left_ > 0; }
  void BetweenTicks() override { trace_.push_back("between"); }
  void Repaint() override { trace_.push_back("repaint"); }
  bool FrameWaiting() const override { return frames_ < 2; }
  void PrepareFrame() override {
    ++frames_;
    trace_.push_back("frame");
  }
  bool Wait(std::optional<TimerSchedule::Ms> until) override {
    --waits_left_;
    trace_.push_back("wait " + (until ? std::to_string(static_cast<int>(*until)) : std::string("events")));
    if (!until) return false;
    // The system's clock runs a hair ahead: the loop's has not come so far.
    clock_now = *until - 0.5;
    return true;
  }

 private:
  std::vector<std::string>& trace_;
  int waits_left_;
  int frames_ = 0;
};

TEST(WakeLoopTest, RunsTheTicksDueThenRepaintsPreparesFramesAndWaits) {
  clock_now = 0;
  // Two timers that share wakeups where their rhythms meet.
  TwoTimerForm form;
  form.a.tag = "fast";
  form.b.tag = "slow";
  form.a.SetInterval(50);
  form.b.SetInterval(100);
  TimerSchedule schedule;
  schedule.Drive(form, FakeNow, [] {});
  Recorder backend(form.trace, 3);
  RunWakeLoop(form, schedule, backend, FakeNow);
  // The frames are made while the first wakeup is far off; the ticks due at
  // one wakeup run apart, the earliest first, and are drawn once after.
  const std::vector<std::string> expected = {"frame", "frame",   "wait 50", "fast",    "repaint", "wait 100",
                                             "fast",  "between", "slow",    "repaint", "wait 150"};
  EXPECT_EQ(form.trace, expected);
}

}  // namespace
}  // namespace nupika
