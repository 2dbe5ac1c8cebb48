// Which display a Linux start shows its window on, from what the session
// says of itself.
#pragma once

#include <string_view>

#include "runtime.h"

namespace nupika {

// What the environment says of the desktop session.
struct SessionFacts {
  // WAYLAND_DISPLAY or WAYLAND_SOCKET names a compositor (set and not empty).
  bool wayland = false;
};

// How long a compositor has to answer the saver's first requests before the
// start goes on without it: one that takes connections and never answers
// must not hold the saver (and the daemon that started it) for ever.
inline constexpr int kCompositorAnswerMs = 1000;

// Whether the start tries the Wayland compositor first: only the saver in
// its own window draws natively (the dialog and a daemon's window are X11's),
// and only in a Wayland session, as nothing names a compositor elsewhere.
// Where the compositor does not answer in time or lacks what the saver
// needs, the start goes on with X11, which ends as without a display when
// there is none.
bool TriesWayland(std::string_view command_text, const SaverHostFacts& host, const SessionFacts& session);

}  // namespace nupika
