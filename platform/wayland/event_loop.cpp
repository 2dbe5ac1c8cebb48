#include "event_loop.h"

#include <poll.h>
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

void EventLoop::Drive(SaverForm& form) {
  form_ = &form;
  schedule_.Drive(form, Now, [] {});  // the loop asks the schedule at every turn
}

void EventLoop::Run(const std::function<void()>& before_wait, const std::function<void()>& after_ticks,
                    const std::function<bool()>& prepare_frame) {
  before_wait_ = before_wait;
  after_ticks_ = after_ticks;
  prepare_frame_ = prepare_frame;
  RunWakeLoop(*form_, schedule_, *this, Now);
  ConnectionLost();  // the loop ends only with the connection
}

bool EventLoop::Dispatch() {
  if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
  before_wait_();
  return true;
}

void EventLoop::PrepareFrame() {
  wl_display_flush(display_);  // what is drawn goes out before the work
  pictures_ready_ = !prepare_frame_();
}

bool EventLoop::Wait(std::optional<TimerSchedule::Ms> until) {
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost();
  }
  // While the schedule runs, the display is read at its wakeups only: the
  // compositor's answers to each frame (the buffer's release, the frame
  // callback) and any input wait in the socket for the next one, a pet
  // step (70 ms) at the most, so a step costs one wakeup, not three. A
  // lost compositor still wakes the loop at once: a hang-up always does.
  pollfd fd{wl_display_get_fd(display_), static_cast<short>(until ? 0 : POLLIN), 0};
  if (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display_);
      ConnectionLost();
    }
    fd.events |= POLLIN | POLLOUT;  // the rest goes once the socket takes it
  }
  // A wakeup already past waits not at all (a negative time would wait for ever).
  const int timeout = until ? static_cast<int>(std::ceil(std::max(0.0, *until - Now()))) : -1;
  if (::poll(&fd, 1, timeout) < 0) {
    wl_display_cancel_read(display_);
    if (errno == EINTR) return false;
    ConnectionLost();
  }
  if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    wl_display_cancel_read(display_);
    ConnectionLost();
  }
  // Whatever the compositor sent meanwhile; the read never waits (an
  // empty socket reads as nothing), so no poll need ask first.
  if (wl_display_read_events(display_) < 0) ConnectionLost();
  return false;  // poll keeps the schedule's own clock
}

}  // namespace nupika::wayland
