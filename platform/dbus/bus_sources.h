// The session bus as the waiting mode's sources (port/wait_sources.h):
// one connection for the waiting process, shared by its two makers. On
// GNOME it is the idle source (Mutter's idle monitor), and everywhere it
// reports the inhibits video players and browsers hold and the other saver
// hosts that own their names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wait_sources.h"

namespace nupika::dbus {

class BusSource;

class BusSources {
 public:
  BusSources();
  ~BusSources();
  // The idle source where Mutter's idle monitor is on the bus; nothing
  // (and no word) elsewhere, the bus kept for WatchSource.
  std::unique_ptr<WaitSource> IdleSource(std::int64_t idle_ms, std::string& why);
  // The inhibits and the other hosts, unless the idle source already
  // reports them; nothing, with a line saying why, where there is no bus.
  std::unique_ptr<WaitSource> WatchSource(std::int64_t idle_ms, std::string& why);

 private:
  std::unique_ptr<BusSource> Connect(std::string& why);
  std::unique_ptr<BusSource> kept_;  // connected, handed to no maker yet
  std::string no_bus_;               // why there is none, once tried
  bool tried_ = false;
  bool taken_ = false;
};

}  // namespace nupika::dbus
