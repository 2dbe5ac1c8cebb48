/*
 * Keeps one due time for each running timer and works out from them when to wake and which tick
 * runs next. Drive fills the list and hooks the timers, so a newly set interval goes through
 * Restart and then the backend's replan. NextWake only reads the list, while TakeDue moves it on.
 */
#include "timer_schedule.h"

#include <algorithm>
#include <cmath>

namespace nupika {

TimerSchedule::~TimerSchedule() {
  // The callbacks set in Drive capture this schedule's address, so none may stay behind on a
  // timer.
  for (Timer* timer : driven_) timer->Watch(nullptr);
}

void TimerSchedule::Drive(SaverForm& form, std::function<Ms()> now, std::function<void()> replan) {
  form_ = &form;
  driven_ = form.Timers();
  for (Timer* timer : driven_) {
    timer->Watch([this, timer, now, replan] {
      Restart(*timer, now());
      replan();
    });
    Restart(*timer, now());
  }
  replan();
}

void TimerSchedule::Restart(Timer& timer, Ms now) {
  // Removing the old entry first keeps one per timer at most, and none once its interval is 0.
  std::erase_if(entries_, [&timer](const Entry& e) { return e.timer == &timer; });
  if (timer.Interval() > 0) entries_.push_back({&timer, now + timer.Interval()});
}

std::optional<TimerSchedule::Ms> TimerSchedule::NextWake() const {
  std::optional<Ms> wake;
  for (const Entry& e : entries_) {
    // The first tick of another timer at or after this one is its company.
    std::optional<Ms> company;
    for (const Entry& other : entries_) {
      if (&other != &e && other.due >= e.due && (!company || other.due < *company)) company = other.due;
    }
    // Due at 100 with tolerance 30, a tick waits for another at 120, but runs at 100 if the other
    // is due at 140.
    const Ms at = company && *company <= e.due + e.timer->Tolerance() ? *company : e.due;
    if (!wake || at < *wake) wake = at;
  }
  return wake;
}

std::optional<TimerSchedule::Ms> TimerSchedule::PlanWake() {
  const std::optional<Ms> wake = NextWake();
  if (wake) planned_ = *wake;
  return wake;
}

Timer* TimerSchedule::TakeDue(Ms now) {
  auto next =
      std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
  if (next == entries_.end() || next->due > now) return nullptr;
  const Ms interval = next->timer->Interval();
  const Ms late = now - next->due;
  // Too late to be worth catching up: keep only the last tick that is due.
  if (late >= interval + next->timer->Tolerance()) next->due += std::floor(late / interval) * interval;
  // With interval 50, tolerance 0 and a tick due at 100, now 230 is 130 late: due skips to 200 for
  // this tick, then 250.
  next->due += interval;
  return next->timer;
}

}  // namespace nupika
