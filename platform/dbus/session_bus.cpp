#include "session_bus.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "bus_calls.h"
#include "bus_saver_hosts.h"
#include "desktop_services.h"
#include "inhibit_table.h"

namespace nupika::dbus {
namespace {

// The longest any call waits for its answer: past it, the call counts as
// answered with an error, and the fact it asked for reads as with no answer.
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;

std::uint64_t MonotonicUsec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

struct SessionBus::State : BusCalls {
  SessionBusEvents& events;
  idle::InhibitTable table;
  std::map<std::string, sd_bus_slot*> watched_clients;  // owner -> its NameOwnerChanged match
  std::vector<sd_bus_slot*> unwatched;  // matches let go of inside a handler, freed once it has returned
  bool owns_screensaver = false;
  std::vector<bool> desktop_inhibits = std::vector<bool>(std::size(kDesktopFlags));  // one per kDesktopFlags entry
  bool idle_monitor_present = false;
  bool monitor_idle = false;
  std::uint32_t idle_ms = 0;
  std::uint32_t idle_watch = 0, active_watch = 0;
  std::uint32_t monitor_generation = 0;  // an answer about an earlier monitor counts for nothing
  std::vector<bool> saver_hosts_present = std::vector<bool>(idle::kBusSaverHosts.size());  // one per host

  State(sd_bus* b, SessionBusEvents& e) : BusCalls(b), events(e) {}
  ~State() { Close(); }

  void Close() {
    for (auto& entry : watched_clients) sd_bus_slot_unref(entry.second);
    watched_clients.clear();
    FreeUnwatched();
    for (sd_bus_slot* slot : slots) sd_bus_slot_unref(slot);
    slots.clear();
    // Not flushed: a bus that never answered would hold the end up until
    // its greeting times out, and nothing left unsent matters once we go.
    if (bus) sd_bus_close_unref(bus);
    bus = nullptr;
  }

  bool Inhibited() const {
    return idle::IdleInhibited(
        table, std::find(desktop_inhibits.begin(), desktop_inhibits.end(), true) != desktop_inhibits.end());
  }

  // Runs `change` and tells the events where it alters the inhibited fact.
  void ChangingInhibit(const std::function<void()>& change) {
    const bool before = Inhibited();
    change();
    if (Inhibited() != before) events.InhibitedChanged();
  }

  void Start() {
    sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
    StartScreenSaver();
    StartDesktopFlags();
    StartIdleMonitor();
    StartSaverHosts();
  }

  // ---- the screen-saver interface, served where the name is ours

  void StartScreenSaver() {
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ss", "u", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("UnInhibit", "u", "", OnUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    for (const char* path : kScreenSaverPaths) {
      sd_bus_slot* slot = nullptr;
      if (sd_bus_add_object_vtable(bus, &slot, path, kScreenSaverName, kVtable, this) >= 0) slots.push_back(slot);
    }
    // Ours at once where free, else ours when its owner goes: queued, never
    // taken from an owner, and given up to a desktop's own service that asks
    // for it (the inhibits already held with us still count).
    for (const char* member : {"NameAcquired", "NameLost"})
      KeepMatch(
          SignalRule(kBusName, kBusPath, kBusName, member) + ",arg0='" + kScreenSaverName + "'",
          [this](sd_bus_message* m) { owns_screensaver = sd_bus_message_is_signal(m, nullptr, "NameAcquired") > 0; });
    Ask(
        kBusName, kBusPath, kBusName, "RequestName",
        [this](sd_bus_message* m) {
          // 1: the primary owner now; 4: already.
          const auto reply = Answer<std::uint32_t>(m, "u");
          if (reply && (*reply == 1 || *reply == 4)) owns_screensaver = true;
        },
        "su", kScreenSaverName, std::uint32_t{1});  // DBUS_NAME_FLAG_ALLOW_REPLACEMENT
  }

  static int OnInhibit(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto& self = *static_cast<State*>(userdata);
    const char *application = nullptr, *reason = nullptr;
    if (int r = sd_bus_message_read(m, "ss", &application, &reason); r < 0) return r;
    const char* sender = sd_bus_message_get_sender(m);
    if (!sender) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "No sender to hold the inhibit");
    std::optional<std::uint32_t> cookie;
    self.ChangingInhibit([&] { cookie = self.table.Inhibit(sender); });
    if (!cookie) return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "Too many inhibits held");
    self.WatchClient(sender);
    return sd_bus_reply_method_return(m, "u", *cookie);
  }

  static int OnUnInhibit(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto& self = *static_cast<State*>(userdata);
    std::uint32_t cookie = 0;
    if (int r = sd_bus_message_read(m, "u", &cookie); r < 0) return r;
    const char* sender = sd_bus_message_get_sender(m);
    if (!sender) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "No sender to hold the inhibit");
    auto release = idle::InhibitTable::Release::kNotHeld;
    self.ChangingInhibit([&] { release = self.table.UnInhibit(sender, cookie); });
    if (release == idle::InhibitTable::Release::kNotYours)
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "The inhibit is another client's");
    if (self.table.HeldBy(sender) == 0) self.UnwatchClient(sender);
    return sd_bus_reply_method_return(m, "");
  }

  // A client holding an inhibit is watched until it leaves the bus. The
  // match goes in before the question whether it is still there, and the
  // bus answers in order, so a client gone in between is seen either way.
  void WatchClient(const std::string& owner) {
    if (watched_clients.contains(owner)) return;
    sd_bus_slot* slot = Match(NameOwnerChangedRule(owner), [this, owner](sd_bus_message* m) {
      if (OwnerNow(m) == false) ClientLeft(owner);
    });
    watched_clients.emplace(owner, slot);
    AskHasOwner(
        owner,
        [this, owner](sd_bus_message* m) {
          if (Answer<int>(m, "b") == 0) ClientLeft(owner);
        },
        false);
  }
  // The match may be the one whose handler runs now: it is freed after.
  void UnwatchClient(const std::string& owner) {
    const auto it = watched_clients.find(owner);
    if (it == watched_clients.end()) return;
    unwatched.push_back(it->second);
    watched_clients.erase(it);
  }
  void FreeUnwatched() {
    for (sd_bus_slot* slot : unwatched) sd_bus_slot_unref(slot);
    unwatched.clear();
  }
  void ClientLeft(const std::string& owner) {
    ChangingInhibit([&] { table.OwnerLeft(owner); });
    UnwatchClient(owner);
  }

  // ---- the desktop's own inhibited flags, where the desktop serves the
  // screen-saver interface itself and passes the inhibits on

  void StartDesktopFlags() {
    for (std::size_t i = 0; i < std::size(kDesktopFlags); ++i) {
      const DesktopFlag& flag = kDesktopFlags[i];
      KeepMatch(NameOwnerChangedRule(flag.name), [this, i](sd_bus_message* m) {
        if (OwnerNow(m) == true) AskDesktopFlag(i, false);
        else SetDesktopFlag(i, false);
      });
      for (const char* member : flag.changes) {
        if (!member) continue;
        const std::string rule = std::strcmp(member, "PropertiesChanged") == 0
                                     ? SignalRule(flag.name, flag.path, "org.freedesktop.DBus.Properties", member) +
                                           ",arg0='" + flag.interface + "'"
                                     : SignalRule(flag.name, flag.path, flag.interface, member);
        KeepMatch(rule, [this, i](sd_bus_message*) { AskDesktopFlag(i, false); });
      }
      AskDesktopFlag(i, true);
    }
  }
  void AskDesktopFlag(std::size_t i, bool first) {
    const DesktopFlag& flag = kDesktopFlags[i];
    // An answer that does not come keeps the flag: a manager that has gone
    // has said so by its name.
    Handler handler = [this, i](sd_bus_message* m) {
      if (auto inhibited = Answer<int>(m, "b")) SetDesktopFlag(i, *inhibited != 0);
    };
    if (first) Ask(flag.name, flag.path, flag.interface, flag.method, std::move(handler), "u", flag.idle_bits);
    else Call(flag.name, flag.path, flag.interface, flag.method, std::move(handler), "u", flag.idle_bits);
  }
  void SetDesktopFlag(std::size_t i, bool inhibits) {
    ChangingInhibit([&] { desktop_inhibits[i] = inhibits; });
  }

  // ---- Mutter's idle monitor: an idle watch for the time asked and, once
  // that has fired, a user-active watch for the end of the idle

  void StartIdleMonitor() {
    KeepMatch(NameOwnerChangedRule(kIdleMonitorName), [this](sd_bus_message* m) {
      // A new owner holds none of the old one's watches.
      SetIdleMonitor(false);
      if (OwnerNow(m) == true) SetIdleMonitor(true);
    });
    KeepMatch(SignalRule(kIdleMonitorName, kIdleMonitorPath, kIdleMonitorName, "WatchFired"),
              [this](sd_bus_message* m) {
                if (auto id = Answer<std::uint32_t>(m, "u"); id && *id != 0) WatchFired(*id);
              });
    AskHasOwner(
        kIdleMonitorName,
        [this](sd_bus_message* m) {
          if (Answer<int>(m, "b").value_or(0)) SetIdleMonitor(true);
        },
        true);
  }
  void SetIdleMonitor(bool present) {
    if (present == idle_monitor_present) return;
    idle_monitor_present = present;
    ++monitor_generation;
    idle_watch = active_watch = 0;
    monitor_idle = false;
    if (present) AddIdleWatch();
    events.IdleMonitorChanged();
  }
  void AddIdleWatch() {
    if (idle_ms == 0) return;
    Call(
        kIdleMonitorName, kIdleMonitorPath, kIdleMonitorName, "AddIdleWatch",
        [this, generation = monitor_generation](sd_bus_message* m) {
          const auto id = Answer<std::uint32_t>(m, "u");
          if (!id || generation != monitor_generation) return;
          if (idle_watch != 0) RemoveWatch(idle_watch);  // a newer time was asked meanwhile
          idle_watch = *id;
        },
        "t", static_cast<std::uint64_t>(idle_ms));
  }
  void AddActiveWatch() {
    Call(
        kIdleMonitorName, kIdleMonitorPath, kIdleMonitorName, "AddUserActiveWatch",
        [this, generation = monitor_generation](sd_bus_message* m) {
          const auto id = Answer<std::uint32_t>(m, "u");
          if (id && generation == monitor_generation) active_watch = *id;
        },
        "");
  }
  void RemoveWatch(std::uint32_t id) {
    Call(
        kIdleMonitorName, kIdleMonitorPath, kIdleMonitorName, "RemoveWatch", [](sd_bus_message*) {}, "u", id);
  }
  void WatchFired(std::uint32_t id) {
    if (id == idle_watch && !monitor_idle) {
      monitor_idle = true;
      AddActiveWatch();
      events.IdleMonitorChanged();
    } else if (id == active_watch) {
      active_watch = 0;  // a user-active watch fires once and is gone
      if (monitor_idle) {
        monitor_idle = false;
        events.IdleMonitorChanged();
      }
    }
  }
  void WatchIdle(std::uint32_t ms) {
    if (ms == idle_ms) return;
    idle_ms = ms;
    if (!idle_monitor_present) return;
    if (idle_watch != 0) RemoveWatch(idle_watch);
    idle_watch = 0;
    AddIdleWatch();
  }

  // ---- the other saver hosts

  void StartSaverHosts() {
    for (std::size_t i = 0; i < idle::kBusSaverHosts.size(); ++i) {
      const std::string name(idle::kBusSaverHosts[i].bus_name);
      KeepMatch(NameOwnerChangedRule(name), [this, i](sd_bus_message* m) {
        if (auto present = OwnerNow(m)) SetSaverHost(i, *present);
      });
      AskHasOwner(
          name, [this, i](sd_bus_message* m) { SetSaverHost(i, Answer<int>(m, "b").value_or(0) != 0); }, true);
    }
  }
  void SetSaverHost(std::size_t i, bool present) {
    if (saver_hosts_present[i] == present) return;
    saver_hosts_present[i] = present;
    events.SaverHostChanged();
  }

  // ---- the connection's end: every fact as with no bus

  void Lose() {
    Close();
    table.Clear();
    watched_clients.clear();
    owns_screensaver = idle_monitor_present = monitor_idle = false;
    desktop_inhibits.assign(desktop_inhibits.size(), false);
    saver_hosts_present.assign(saver_hosts_present.size(), false);
    unanswered = 0;
    events.BusLost();
  }
};

std::unique_ptr<SessionBus> SessionBus::Connect(SessionBusEvents& events, std::string& why) {
  sd_bus* bus = nullptr;
  // The connection is made without waiting: the greeting and every answer
  // are read by Dispatch.
  if (int r = sd_bus_open_user(&bus); r < 0) {
    why = std::strerror(-r);
    return nullptr;
  }
  auto state = std::make_unique<State>(bus, events);
  state->Start();
  return std::unique_ptr<SessionBus>(new SessionBus(std::move(state)));
}

SessionBus::SessionBus(std::unique_ptr<State> state) : state_(std::move(state)) {}
SessionBus::~SessionBus() = default;

bool SessionBus::Open() const { return state_->bus != nullptr; }

int SessionBus::Fd() const { return state_->bus ? sd_bus_get_fd(state_->bus) : -1; }

short SessionBus::PollEvents() const {
  if (!state_->bus) return 0;
  const int events = sd_bus_get_events(state_->bus);
  return static_cast<short>(events < 0 ? POLLIN : events);
}

std::optional<std::int64_t> SessionBus::DeadlineMs() const {
  std::uint64_t until = 0;
  if (!state_->bus || sd_bus_get_timeout(state_->bus, &until) < 0 || until == UINT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>((until + 999) / 1000);
}

void SessionBus::Dispatch() {
  if (!state_->bus) return;
  int r;
  while ((r = sd_bus_process(state_->bus, nullptr)) > 0) state_->FreeUnwatched();
  state_->FreeUnwatched();
  if (r < 0 || !sd_bus_is_open(state_->bus)) state_->Lose();
}

void SessionBus::Settle(int most_ms) {
  const std::uint64_t until = MonotonicUsec() + static_cast<std::uint64_t>(most_ms) * 1000u;
  Dispatch();
  while (state_->bus && !Settled()) {
    const std::uint64_t now = MonotonicUsec();
    if (now >= until) return;
    std::uint64_t wait_until = until;
    if (const auto due = DeadlineMs()) wait_until = std::min(wait_until, static_cast<std::uint64_t>(*due) * 1000u);
    const int wait = wait_until > now ? static_cast<int>((wait_until - now + 999) / 1000) : 0;
    pollfd fd{Fd(), PollEvents(), 0};
    ::poll(&fd, 1, wait);
    Dispatch();
  }
}

bool SessionBus::Settled() const { return state_->unanswered == 0; }

bool SessionBus::Inhibited() const { return state_->Inhibited(); }
bool SessionBus::ServesScreenSaver() const { return state_->owns_screensaver; }

std::optional<std::string> SessionBus::SaverHost() const {
  for (std::size_t i = 0; i < idle::kBusSaverHosts.size(); ++i)
    if (state_->saver_hosts_present[i]) return std::string(idle::kBusSaverHosts[i].program);
  return std::nullopt;
}

bool SessionBus::HasIdleMonitor() const { return state_->idle_monitor_present; }
bool SessionBus::IdleMonitorSaysIdle() const { return state_->monitor_idle; }
void SessionBus::WatchIdle(std::uint32_t idle_ms) { state_->WatchIdle(idle_ms); }

}  // namespace nupika::dbus
