// The facts a POSIX start reads from its environment.
#pragma once

#include "runtime.h"
#include "session_facts.h"

namespace nupika::posix {

// DISPLAY, WAYLAND_DISPLAY and WAYLAND_SOCKET.
SessionFacts SessionFromEnvironment();
// XDG_CONFIG_HOME and HOME (where unset, the account's home), and the
// user the program runs as.
UserConfigFacts UserConfigFromEnvironment();

}  // namespace nupika::posix
