// The compositor's idle time as a waiting source: ext_idle_notifier_v1
// where the compositor offers it, else org_kde_kwin_idle (sway 1.7, KWin
// 5.27). Either tells "idle" once the seat has had no input for the time
// asked and "resumed" at the next input; the compositor leaves an idle
// time out while a client inhibits it (zwp_idle_inhibit_manager_v1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wait_sources.h"

namespace nupika::wayland {

// The source on the compositor the environment names; nothing, with `why`,
// where it cannot be reached or offers neither protocol.
std::unique_ptr<WaitSource> ConnectIdle(std::int64_t idle_ms, std::string& why);

}  // namespace nupika::wayland
