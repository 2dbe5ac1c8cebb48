// The X server's idle time as a waiting source: the SYNC extension's
// IDLETIME counter with one alarm at a time (the idle time reached, then
// input again), which any input and XResetScreenSaver (a player's "the
// screen stays on") bring back to zero; and XScreenSaver's daemon, which
// marks a window of its own on the root (older ones the root itself) while
// it runs, watched on the same connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wait_sources.h"

namespace nupika::x11 {

// The source for the display `display` names (DISPLAY); nothing where
// there is none, or the server has no IDLETIME counter, with `why` saying
// so where a display was named.
std::unique_ptr<WaitSource> ConnectIdle(const std::optional<std::string>& display, std::int64_t idle_ms,
                                        std::string& why);

}  // namespace nupika::x11
