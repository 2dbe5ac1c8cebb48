// The Linux program: the X11 runtime, and the Wayland one in front of it
// where the start shows the saver on a compositor; the waiting mode on the
// session's idle sources.
#include <memory>

#include "bus_sources.h"
#include "display_choice.h"
#include "environment.h"
#include "fltk_runtime.h"
#include "waiting.h"
#include "wayland_idle.h"
#include "wayland_runtime.h"
#include "x11_idle.h"

namespace {

// The waiting mode's sources: GNOME's idle monitor where it is on the
// session bus, else the display's idle source; and the session bus's
// inhibits and saver hosts.
nupika::posix::SourceMakers WaitingSources(const nupika::SessionFacts& session, nupika::dbus::BusSources& bus) {
  nupika::posix::SourceMakers makers;
  makers.idle.push_back([&bus](std::int64_t idle_ms, std::string& why) { return bus.IdleSource(idle_ms, why); });
  if (nupika::WaitingDisplay(session) == nupika::SaverDisplay::Wayland) {
    makers.idle.push_back(
        [](std::int64_t idle_ms, std::string& why) { return nupika::wayland::ConnectIdle(idle_ms, why); });
  } else {
    makers.idle.push_back([&session](std::int64_t idle_ms, std::string& why) {
      return nupika::x11::ConnectIdle(session.x11_display, idle_ms, why);
    });
  }
  makers.others.push_back([&bus](std::int64_t idle_ms, std::string& why) { return bus.WatchSource(idle_ms, why); });
  return makers;
}

}  // namespace

int main(int argc, char** argv) {
  const nupika::SessionFacts session = nupika::posix::SessionFromEnvironment();
  // argv stays ours: FLTK's own option parsing would take "-s" for "-scheme".
  nupika::fltk::FltkRuntime x11(argc, argv, nupika::SaverDisplayName(nupika::SaverDisplay::X11, session));
  std::unique_ptr<nupika::posix::Waiting> waiting;
  nupika::dbus::BusSources bus;
  x11.ServeWaiting([&waiting, &session, &bus]() -> nupika::WaitingSystem* {
    const nupika::SaverDisplay display = nupika::WaitingDisplay(session);
    waiting = std::make_unique<nupika::posix::Waiting>(nupika::SaverDisplayName(display, session),
                                                       WaitingSources(session, bus));
    return waiting.get();
  });
  nupika::MainProcedureOnChosenDisplay(x11, session, [&x11, &session] {
    return nupika::wayland::SaverRuntime(x11, nupika::SaverDisplayName(nupika::SaverDisplay::Wayland, session));
  });
  return 0;
}
