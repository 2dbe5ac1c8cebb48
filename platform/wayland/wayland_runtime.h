// The Linux saver on a Wayland desktop. The saver ("/s") draws natively
// when a compositor can be reached; everything else (the settings dialog,
// which runs through XWayland, the settings file, the time of day) is the
// X11 runtime's, which this one stands in front of.
#pragma once

#include <memory>
#include <string>

#include "runtime.h"

namespace nupika::wayland {

// A runtime that shows the saver ("/s", in its own window: the caller has
// chosen Wayland) on the compositor `wl_display_connect(NULL)` reaches, when
// it answers within kCompositorAnswerMs with what the saver needs; null
// otherwise, and the caller goes on with `base` on X11. `display_name` is the
// display whose lock keeps one saver there.
std::unique_ptr<Runtime> SaverRuntime(Runtime& base, std::string display_name);

}  // namespace nupika::wayland
