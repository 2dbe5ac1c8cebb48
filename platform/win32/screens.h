#pragma once

#include "screen_layout.h"

namespace nupika::win32 {

// The desktop's monitors, each at its own dpi (per-monitor where the
// system knows it, else the system's), laid out for the saver.
SaverLayout ReadSaverLayout();

}  // namespace nupika::win32
