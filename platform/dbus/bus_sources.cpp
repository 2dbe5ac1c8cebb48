#include "bus_sources.h"

#include <poll.h>

#include <cstdlib>

#include "session_bus.h"

namespace nupika::dbus {
namespace {

// How long the start waits for the bus to say who serves what: a bus that
// takes longer is treated as one that has not answered.
constexpr int kSettleMs = 2000;

}  // namespace

class BusSource final : public WaitSource, private SessionBusEvents {
 public:
  static std::unique_ptr<BusSource> Connect(std::string& why) {
    auto source = std::unique_ptr<BusSource>(new BusSource);
    source->bus_ = SessionBus::Connect(*source, why);
    if (!source->bus_) return nullptr;
    return source;
  }

  SessionBus& Bus() { return *bus_; }
  // Mutter's idle monitor reports the idle time through this source.
  void BecomeIdleSource() { idle_source_ = true; }

  int Fd() const override { return bus_->Fd(); }
  unsigned Interests() const override { return (bus_->PollEvents() & POLLOUT) ? kRead | kWrite : kRead; }
  std::optional<std::int64_t> DeadlineMs() const override { return bus_->DeadlineMs(); }

  void Start(WaitReport& report) override {
    report.Inhibited(bus_->Inhibited());
    report.OtherHost(bus_->SaverHost().value_or(""));
    if (idle_source_) report.Idle(bus_->IdleMonitorSaysIdle());
  }
  void Dispatch(WaitReport& report) override {
    report_ = &report;
    bus_->Dispatch();
    report_ = nullptr;
  }

 private:
  BusSource() = default;

  void InhibitedChanged() override {
    if (report_) report_->Inhibited(bus_->Inhibited());
  }
  void SaverHostChanged() override {
    if (report_) report_->OtherHost(bus_->SaverHost().value_or(""));
  }
  void IdleMonitorChanged() override {
    if (report_ && idle_source_) report_->Idle(bus_->IdleMonitorSaysIdle());
  }
  void BusLost() override {
    if (!report_) return;
    // Without the bus there is no idle time on GNOME: the waiting ends. Elsewhere
    // the display still tells it, and only the inhibits are no longer seen.
    if (idle_source_) report_->Lost("the session bus has gone, and GNOME's idle time with it");
    else report_->Dropped("the session bus has gone: video players' requests to keep the screen on are no longer seen");
  }

  std::unique_ptr<SessionBus> bus_;
  WaitReport* report_ = nullptr;
  bool idle_source_ = false;
};

BusSources::BusSources() = default;
BusSources::~BusSources() = default;

std::unique_ptr<BusSource> BusSources::Connect(std::string& why) {
  if (kept_) return std::move(kept_);
  if (tried_) {
    why = no_bus_;
    return nullptr;
  }
  tried_ = true;
  std::string reason;
  std::unique_ptr<BusSource> source = BusSource::Connect(reason);
  if (!source) {
    // A session with no bus at all has no player that could ask to keep
    // the screen on: nothing to say. A bus named but not reached is a fault.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      no_bus_ = "the session bus could not be reached (" + reason +
                "): video players' requests to keep the screen on are not seen";
    why = no_bus_;
    return nullptr;
  }
  source->Bus().Settle(kSettleMs);
  return source;
}

std::unique_ptr<WaitSource> BusSources::IdleSource(std::int64_t idle_ms, std::string&) {
  std::string unused;
  std::unique_ptr<BusSource> source = Connect(unused);
  if (!source) return nullptr;
  if (!source->Bus().HasIdleMonitor()) {
    kept_ = std::move(source);
    return nullptr;
  }
  source->Bus().WatchIdle(static_cast<std::uint32_t>(idle_ms));
  source->BecomeIdleSource();
  taken_ = true;
  return source;
}

std::unique_ptr<WaitSource> BusSources::WatchSource(std::int64_t, std::string& why) {
  if (taken_) return nullptr;
  taken_ = true;
  return Connect(why);
}

}  // namespace nupika::dbus
