// The name of the file whose lock makes one saver per display: the same
// display always gives the same name, another display another, and the name
// is a plain file name whatever the display's name holds.
//
//   InstanceLockName(":0")          -> "nupika-:0.lock"
//   InstanceLockName(":0.1")        -> "nupika-:0.lock"   (a screen of the same display)
//   InstanceLockName("unix:0")      -> "nupika-:0.lock"   (the local socket, as ":0")
//   InstanceLockName("wayland-1")   -> "nupika-wayland-1.lock"
//   InstanceLockName("")            -> "nupika.lock"      (no display named)
//   InstanceLockName(":0", "idle")  -> "nupika-:0+idle.lock" (another process kind's lock of the display)
#pragma once

#include <string>
#include <string_view>

namespace nupika {

// `kind` names a lock of another kind of process for the same display
// ("idle", the waiting process); a display's own name never holds the "+"
// that joins it, which it writes as "%2B".
std::string InstanceLockName(std::string_view display, std::string_view kind = {});

}  // namespace nupika
