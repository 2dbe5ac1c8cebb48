// Which display a Linux start shows its window on, from what the session
// says of itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime.h"
#include "session_facts.h"

namespace nupika {

// Whether the start tries the Wayland compositor first: only the saver in
// its own window draws natively (the dialog and a daemon's window are X11's),
// and only in a Wayland session (WAYLAND_DISPLAY or WAYLAND_SOCKET set and
// not empty), as nothing names a compositor elsewhere. Where the compositor
// does not answer in time or lacks what the saver needs, the start goes on
// with X11, which ends as without a display when there is none.
bool TriesWayland(std::string_view command_text, const SaverHostFacts& host, const SessionFacts& session);

// The program's main procedure on the display TriesWayland chooses:
// `connect_wayland` is asked for the compositor's runtime only where the
// start tries it, and gives nothing where it does not answer or lacks what
// the saver needs; then, and for every other start, it runs on `x11`.
void MainProcedureOnChosenDisplay(Runtime& x11, const SessionFacts& session,
                                  const std::function<std::unique_ptr<Runtime>()>& connect_wayland);

enum class SaverDisplay { X11, Wayland };

// The name of the display a start shows on, as the session names it: the
// name whose lock keeps one saver there. X11's is DISPLAY ("" where unset,
// which gives the one lock of no display); a compositor's WAYLAND_DISPLAY,
// and where that is unset or empty "wayland-0", the one the Wayland library
// connects to when nothing names another.
std::string SaverDisplayName(SaverDisplay display, const SessionFacts& session);

// The display whose idle time the waiting mode watches and whose name keeps
// one waiting process: the compositor in a Wayland session (where X11's
// idle time is only that of the X programs on it), else the X server.
SaverDisplay WaitingDisplay(const SessionFacts& session);

}  // namespace nupika
