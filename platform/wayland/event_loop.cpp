#include "event_loop.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace nupika::wayland {

namespace {

TimerSchedule::Ms Now() { return TimerSchedule::SteadyNow(); }

}  // namespace

bool DispatchUntil(wl_display* display, TimerSchedule::Ms deadline, const std::function<bool()>& done) {
  bool failed = false;
  while (!done() && !failed) {
    if (wl_display_prepare_read(display) != 0) {
      failed = wl_display_dispatch_pending(display) < 0;
      continue;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      failed = true;
      break;
    }
    const TimerSchedule::Ms left = deadline - Now();
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left > 0 ? ::poll(&fd, 1, static_cast<int>(std::ceil(left))) : 0;
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(display);
      continue;
    }
    if (ready <= 0 || !(fd.revents & POLLIN)) {
      wl_display_cancel_read(display);
      failed = true;
      break;
    }
    failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
  }
  return done();
}

bool RoundtripBy(wl_display* display, TimerSchedule::Ms deadline) {
  static const wl_callback_listener kAnswered = {
      [](void* d, wl_callback* callback, std::uint32_t) {
        *static_cast<bool*>(d) = true;
        wl_callback_destroy(callback);
      },
  };
  bool answered = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kAnswered, &answered);
  DispatchUntil(display, deadline, [&answered] { return answered; });
  if (!answered) wl_callback_destroy(sync);
  return answered;
}

void ConnectionLost() { std::_Exit(0); }

void EventLoop::OpenTimer() {
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timer_fd_ < 0) ConnectionLost();
}

void EventLoop::Drive(SaverForm& form) {
  schedule_.Drive(form, Now, [this] { PlanWake(); });  // the timerfd is re-armed at every change
}

void EventLoop::PlanWake() {
  itimerspec when{};
  if (const std::optional<TimerSchedule::Ms> wake = schedule_.PlanWake()) {
    // The steady clock is the monotonic one: the timer's, too.
    const double ms = std::max(*wake, 0.001);
    when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(std::fmod(ms, 1000.0) * 1e6);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void EventLoop::Run(const std::function<void()>& before_wait, const std::function<void()>& after_ticks) {
  const int display_fd = wl_display_get_fd(display_);
  pollfd fds[2] = {{display_fd, POLLIN, 0}, {timer_fd_, POLLIN, 0}};
  for (;;) {
    before_wait();
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
    }
    // While the schedule runs, the display is read at its wakeups only: the
    // compositor's answers to each frame (the buffer's release, the frame
    // callback) and any input wait in the socket for the next one, a pet
    // step (70 ms) at the most, so a step costs one wakeup, not three. A
    // lost compositor still wakes the loop at once: a hang-up always does.
    fds[0].events = schedule_.NextWake() ? 0 : POLLIN;
    if (wl_display_flush(display_) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display_);
        ConnectionLost();
      }
      fds[0].events |= POLLIN | POLLOUT;  // the rest goes once the socket takes it
    }
    if (::poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display_);
      if (errno == EINTR) continue;
      ConnectionLost();
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      wl_display_cancel_read(display_);
      ConnectionLost();
    }
    // Whatever the compositor sent meanwhile; the read never waits (an
    // empty socket reads as nothing), so no poll need ask first.
    if (wl_display_read_events(display_) < 0) ConnectionLost();
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
    if (fds[1].revents & POLLIN) {
      // No read of the expirations: setting the timer anew (PlanWake, just
      // below) clears them.
      schedule_.RunDue(Now());
      after_ticks();
      PlanWake();
    }
  }
}

}  // namespace nupika::wayland
