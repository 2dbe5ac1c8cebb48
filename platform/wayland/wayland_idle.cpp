/*
 * Turns the compositor's idle and resumed events into calls on a WaitReport, over a connection
 * used for nothing else. ConnectIdle opens the display and builds the source, whose constructor
 * collects the seat and the idle globals; Watch then asks one of them for a notification. From
 * there the caller's wait loop drives it through Start, Dispatch and Flush, and the static
 * listener tables lead each event to Idle, which passes it to the report last given.
 */
#include "wayland_idle.h"

#include <wayland-client.h>

#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace nupika::wayland {

namespace {

class WaylandIdle final : public WaitSource {
 public:
  explicit WaylandIdle(wl_display* display) : display_(display) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // The globals come as events, so this waits until the handler has seen them; without it Watch
    // would find the seat and both idle fields still null.
    wl_display_roundtrip(display_);
  }
  // The disconnect comes last, since the calls before it still use the connection. It also runs
  // after a failed Watch, when the notification fields are null.
  ~WaylandIdle() override {
    if (ext_notification_) ext_idle_notification_v1_destroy(ext_notification_);
    if (kde_timeout_) org_kde_kwin_idle_timeout_release(kde_timeout_);
    if (ext_) ext_idle_notifier_v1_destroy(ext_);
    if (kde_) org_kde_kwin_idle_destroy(kde_);
    if (seat_) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  // Asks for the idle time; false where the compositor offers no way.
  bool Watch(std::int64_t idle_ms) {
    if (!seat_) return false;
    // The protocols take unsigned 32-bit milliseconds, so idle_ms must lie within 0 to 4294967295;
    // five minutes is 300000.
    const auto timeout = static_cast<std::uint32_t>(idle_ms);
    // Returning from the first protocol found means one notification at most, so an idle spell is
    // not reported twice.
    if (ext_) {
      ext_notification_ = ext_idle_notifier_v1_get_idle_notification(ext_, timeout, seat_);
      ext_idle_notification_v1_add_listener(ext_notification_, &kExtNotification, this);
      return true;
    }
    if (kde_) {
      kde_timeout_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, timeout);
      org_kde_kwin_idle_timeout_add_listener(kde_timeout_, &kKdeTimeout, this);
      return true;
    }
    return false;
  }

  int Fd() const override { return wl_display_get_fd(display_); }

  void Start(WaitReport& report) override {
    report_ = &report;
    // Watch's request may still sit in the client's buffer, and the compositor cannot act on it
    // until it is sent.
    wl_display_flush(display_);
  }

  void Dispatch(WaitReport& report) override {
    report_ = &report;
    // This blocks when no event is queued or readable, so it belongs after Fd() has become
    // readable.
    if (wl_display_dispatch(display_) < 0) report.Lost("the Wayland compositor has gone");
  }

  void Flush() override {
    // Events already read into the queue no longer make Fd() readable, so they are handled here
    // before the loop waits again.
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
  }

 private:
  void Global(wl_registry* registry, std::uint32_t name, const char* interface) {
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !ext_) {
      ext_ = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !kde_) {
      kde_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
      // The first seat: a desktop's one user.
      seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
  }
  void Idle(bool idle) {
    // Null until Start or Dispatch has given a report; an event handled earlier is dropped.
    if (report_) report_->Idle(idle);
  }

  static const wl_registry_listener kRegistry;
  static const ext_idle_notification_v1_listener kExtNotification;
  static const org_kde_kwin_idle_timeout_listener kKdeTimeout;

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* ext_ = nullptr;
  org_kde_kwin_idle* kde_ = nullptr;
  ext_idle_notification_v1* ext_notification_ = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;
  // Not owned: it has to outlive any later Flush, which can still call it.
  WaitReport* report_ = nullptr;
};

const wl_registry_listener WaylandIdle::kRegistry = {
    [](void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
      static_cast<WaylandIdle*>(self)->Global(registry, name, interface);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};
// The entries follow the protocol's event order, idled before resumed.
const ext_idle_notification_v1_listener WaylandIdle::kExtNotification = {
    [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Idle(true); },
    [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Idle(false); },
};
const org_kde_kwin_idle_timeout_listener WaylandIdle::kKdeTimeout = {
    [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Idle(true); },
    [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Idle(false); },
};

}  // namespace

std::unique_ptr<WaitSource> ConnectIdle(std::int64_t idle_ms, std::string& why) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    why = "the Wayland compositor cannot be reached";
    return nullptr;
  }
  // The source owns the display from here, so the failing return below disconnects through its
  // destructor.
  auto source = std::make_unique<WaylandIdle>(display);
  if (!source->Watch(idle_ms)) {
    why = "the Wayland compositor tells no idle time (neither ext_idle_notifier_v1 nor org_kde_kwin_idle)";
    return nullptr;
  }
  return source;
}

}  // namespace nupika::wayland
