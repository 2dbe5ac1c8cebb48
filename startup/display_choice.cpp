/*
 * Chooses between Wayland and X11 from the session's variables and the command text, then runs the
 * main procedure on the chosen runtime. An empty variable counts as unset throughout the session
 * test. WaitingDisplay and SaverDisplayName only report a choice and connect to nothing.
 */
#include "display_choice.h"

#include "main_procedure.h"

namespace nupika {

namespace {

bool Named(const std::optional<std::string>& variable) { return variable && !variable->empty(); }

}  // namespace

bool TriesWayland(std::string_view text, const SaverHostFacts& host, const SessionFacts& session) {
  const bool wayland_session = Named(session.wayland_display) || Named(session.wayland_socket);
  return wayland_session && ChooseMode(text) == Mode::Saver && !ChooseHost(text, host);
}

void MainProcedureOnChosenDisplay(Runtime& x11, const SessionFacts& session,
                                  const std::function<std::unique_ptr<Runtime>()>& connect_wayland) {
  if (TriesWayland(x11.CommandText(), x11.SaverHost(), session)) {
    // The Wayland runtime is owned here and lives until MainProcedure returns; a null one falls
    // through to X11.
    if (const std::unique_ptr<Runtime> wayland = connect_wayland()) {
      MainProcedure(*wayland);
      return;
    }
  }
  MainProcedure(x11);
}

SaverDisplay WaitingDisplay(const SessionFacts& session) {
  return Named(session.wayland_display) || Named(session.wayland_socket) ? SaverDisplay::Wayland : SaverDisplay::X11;
}

std::string SaverDisplayName(SaverDisplay display, const SessionFacts& session) {
  switch (display) {
    case SaverDisplay::X11:
      return session.x11_display.value_or("");
    case SaverDisplay::Wayland:
      // A session known only by its wayland_socket also gets "wayland-0".
      return Named(session.wayland_display) ? *session.wayland_display : "wayland-0";
  }
  return {};
}

}  // namespace nupika
