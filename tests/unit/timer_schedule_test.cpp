#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "clock.h"
#include "fake_runtime.h"
#include "nocto.h"
#include "timer_schedule.h"
#include "two_timer_form.h"

namespace nupika {
namespace {

struct Tick {
  const Timer* timer;
  double nominal;  // when it was due: the timer started at 0
  double ran;
};

struct Wakeups {
  std::vector<double> wakes;
  std::vector<Tick> ticks;
};

// Wakes whenever the schedule asks to, until `until`, and runs what is due.
Wakeups Simulate(const std::vector<Timer*>& timers, double until) {
  TimerSchedule schedule;
  for (Timer* t : timers) schedule.Restart(*t, 0);
  std::map<const Timer*, int> count;
  Wakeups run;
  while (auto wake = schedule.NextWake()) {
    if (*wake > until) break;
    run.wakes.push_back(*wake);
    while (Timer* t = schedule.TakeDue(*wake)) {
      run.ticks.push_back({t, t->Interval() * double(++count[t]), *wake});
    }
  }
  return run;
}

Timer& Make(Timer& t, int interval, int tolerance) {
  t.SetInterval(interval);
  t.SetTolerance(tolerance);
  return t;
}

TEST(TimerSchedule, AToleratedTickWaitsForTheNextTickOfAnotherTimer) {
  Timer pet, clock;
  const Wakeups run = Simulate({&Make(pet, 70, 0), &Make(clock, 60, 70)}, 4200);
  // One wakeup per pet tick, on time, and the clock's ticks ride along.
  ASSERT_EQ(run.wakes.size(), 60u);
  for (std::size_t i = 0; i < run.wakes.size(); ++i) EXPECT_EQ(run.wakes[i], 70.0 * (i + 1));
  int clock_ticks = 0;
  for (const Tick& t : run.ticks) {
    EXPECT_GE(t.ran, t.nominal);
    if (t.timer == &pet) {
      EXPECT_EQ(t.ran, t.nominal);
    } else {
      ++clock_ticks;
      EXPECT_LT(t.ran - t.nominal, 70);
    }
  }
  EXPECT_EQ(clock_ticks, 70);  // none lost: some wakeups run two
}

TEST(TimerSchedule, TicksRunOnTimeWithoutCompanyOrTolerance) {
  struct Case {
    const char* name;
    int pet_tolerance, clock_tolerance;
    bool with_pet;
    std::size_t wakes;
  };
  const Case cases[] = {
      {"no tolerance: every tick on its own time", 0, 0, true, 60 + 70 - 10},  // ten shared multiples of 420
      {"alone, a tolerance changes nothing", 0, 70, false, 70},
      // The pet ticks 10 ms after the clock once in 420 ms, 20 ms after it once.
      {"company within the tolerance is waited for, further is not", 0, 10, true, 60 + 70 - 10 - 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timer pet, clock;
    std::vector<Timer*> timers{&Make(clock, 60, c.clock_tolerance)};
    if (c.with_pet) timers.push_back(&Make(pet, 70, c.pet_tolerance));
    const Wakeups run = Simulate(timers, 4200);
    EXPECT_EQ(run.wakes.size(), c.wakes);
    for (const Tick& t : run.ticks) EXPECT_LE(t.ran - t.nominal, c.clock_tolerance);
  }
}

TEST(TimerSchedule, RestartAndStop) {
  Timer t;
  Make(t, 70, 0);
  TimerSchedule schedule;
  schedule.Restart(t, 0);
  EXPECT_EQ(schedule.TakeDue(69.9), nullptr);
  EXPECT_EQ(schedule.TakeDue(70), &t);
  t.SetInterval(100);
  schedule.Restart(t, 100);  // counts from the moment of the change
  EXPECT_EQ(schedule.NextWake(), 200);
  t.SetInterval(0);
  schedule.Restart(t, 150);
  EXPECT_FALSE(schedule.NextWake().has_value());
  EXPECT_EQ(schedule.TakeDue(1000), nullptr);
}

// A toolkit calling a hair early by this clock still gets the planned
// ticks, not a second wakeup for them.
TEST(TimerSchedule, APlannedWakeupRunsItsTicksEvenWhenCalledEarly) {
  Timer pet, clock;
  Make(pet, 70, 0);
  Make(clock, 60, 70);
  TimerSchedule schedule;
  schedule.Restart(pet, 0);
  schedule.Restart(clock, 0);
  EXPECT_EQ(schedule.PlanWake(), 70);
  int ticks = 0;
  schedule.RunDue(69.98, [&ticks](Timer&) { ++ticks; });
  EXPECT_EQ(ticks, 2);  // the clock's at 60 and the pet's at 70
}

TEST(TimerSchedule, AfterAStallOnlyTheLastDueTickRunsAndTheRhythmHolds) {
  Timer pet, clock;
  Make(pet, 70, 0);
  Make(clock, 60, 70);
  TimerSchedule schedule;
  schedule.Restart(pet, 0);
  schedule.Restart(clock, 0);
  std::multiset<const Timer*> ran;
  while (Timer* t = schedule.TakeDue(1000)) ran.insert(t);
  EXPECT_EQ(ran.count(&pet), 1u);
  EXPECT_EQ(ran.count(&clock), 1u);
  EXPECT_EQ(schedule.NextWake(), 1050);  // 15 * 70; the clock's 1020 waits for it
  // Within the tolerance nothing is dropped: a tick 65 ms late runs, and so
  // does the next, already due.
  TimerSchedule late;
  late.Restart(clock, 0);
  int n = 0;
  while (late.TakeDue(125)) ++n;
  EXPECT_EQ(n, 2);
}

TEST(TimerSchedule, ADrivenFormsTimersStartAgainWhenSetAndAreLetGoWithTheSchedule) {
  TwoTimerForm form;
  form.a.SetInterval(70);
  double now = 10;
  int replans = 0;
  {
    TimerSchedule schedule;
    schedule.Drive(
        form, [&now] { return now; }, [&replans] { ++replans; });
    EXPECT_EQ(replans, 1);  // the first wakeup
    EXPECT_EQ(schedule.NextWake(), 80);
    now = 50;
    form.b.SetInterval(20);  // a timer switched on later counts from then
    EXPECT_EQ(replans, 2);
    EXPECT_EQ(schedule.PlanWake(), 70);
    schedule.RunDue(69.99);
    EXPECT_EQ(form.ticks, std::vector<const Timer*>{&form.b});
    now = 75;
    form.a.SetInterval(0);  // stopped: only b wakes it
    EXPECT_EQ(replans, 3);
    EXPECT_EQ(schedule.PlanWake(), 90);
    schedule.RunDue(90);
    EXPECT_EQ(form.ticks, (std::vector<const Timer*>{&form.b, &form.b}));
  }
  // The window is gone, the form lives on: setting a timer reaches no schedule.
  form.a.SetInterval(70);
  EXPECT_EQ(replans, 3);
}

// The saver as a backend drives it: every wakeup runs what is due, then
// looks at what the window shows.
TEST(TimerSchedule, TheScrollingClockRidesOnThePetsWakeupsAndShowsEveryColour) {
  testing::FakeRuntime rt;
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val1", "1");
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val3", "1");
  Nocto nocto(rt);
  nocto.Load();
  TimerSchedule schedule;
  schedule.Drive(
      nocto, [] { return 0.0; }, [] {});
  // A cycle of colours is 460 ticks, 27.6 s: seven of them meet the pet's
  // 70 ms at every phase a 60 ms tick can have.
  const double until = 7 * (9 * 51 + 1) * 60.0 + 500;
  std::size_t wakes = 0;
  std::vector<int> colours;
  while (*schedule.NextWake() <= until) {
    const double now = *schedule.PlanWake();
    ++wakes;
    schedule.RunDue(now);
    nocto.TakeDamage();
    const std::optional<Rgb> shown = nocto.Scene().clock_colour;
    for (int i = 6; i <= 15; ++i) {
      if (shown == PaletteColour(i) && (colours.empty() || colours.back() != i)) colours.push_back(i);
    }
  }
  std::vector<int> expected;
  for (int cycle = 0; cycle < 7; ++cycle) {
    for (int i = 6; i <= 15; ++i) expected.push_back(i);
  }
  expected.push_back(6);
  EXPECT_EQ(colours, expected);
  // Only the turn to white, once a cycle, wakes on its own.
  const auto pet_ticks = static_cast<std::size_t>(until / 70);
  EXPECT_GE(wakes, pet_ticks);
  EXPECT_LE(wakes, pet_ticks + 7 + 1);
}

}  // namespace
}  // namespace nupika
