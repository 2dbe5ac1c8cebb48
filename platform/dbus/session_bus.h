// The waiting mode's side of the session bus (sd-bus): the freedesktop
// screen-saver interface served where nobody else serves it, the session
// manager's inhibited-idle flag, Mutter's idle monitor and the other saver
// hosts' names. It only translates: the inhibits are kept by
// platform/common/inhibit_table.h, and what the facts mean is decided by the waiting
// mode. Every call on the bus is asynchronous with a bounded wait, so a
// slow or silent bus never holds the waiting process up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nupika::dbus {

// Told when a fact of the bus changes; each reads the new facts from the bus.
class SessionBusEvents {
 public:
  virtual ~SessionBusEvents() = default;
  virtual void InhibitedChanged() = 0;
  virtual void IdleMonitorChanged() = 0;  // Mutter's idle monitor came, went, or changed its mind
  virtual void SaverHostChanged() = 0;
  virtual void BusLost() = 0;  // the connection has ended; the facts read as with no bus
};

class SessionBus {
 public:
  // The session bus of DBUS_SESSION_BUS_ADDRESS, else the user's bus in
  // XDG_RUNTIME_DIR. Nothing where there is none, with the reason in `why`.
  static std::unique_ptr<SessionBus> Connect(SessionBusEvents& events, std::string& why);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // For poll(): the connection's descriptor, the events to wait for and
  // when Dispatch is due even with nothing to read (milliseconds on the
  // monotonic clock; nothing for never).
  int Fd() const;
  short PollEvents() const;
  std::optional<std::int64_t> DeadlineMs() const;
  // Reads and answers everything pending; the events are told from here.
  void Dispatch();
  // At start: dispatches until the bus has answered the first questions
  // (who serves what), or for at most `most_ms`; the facts read as no
  // answer gives them where it did not come in time.
  void Settle(int most_ms);
  bool Settled() const;  // the first questions all answered (or timed out)
  bool Open() const;

  bool Inhibited() const;
  bool ServesScreenSaver() const;
  // The first other saver host found on the bus, as its program is known.
  std::optional<std::string> SaverHost() const;

  // Mutter's idle monitor: whether it is on the bus, and whether it has
  // found the session idle for the time last asked (WatchIdle).
  bool HasIdleMonitor() const;
  bool IdleMonitorSaysIdle() const;
  void WatchIdle(std::uint32_t idle_ms);

 private:
  struct State;
  explicit SessionBus(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace nupika::dbus
