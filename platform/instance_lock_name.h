// The name of the file whose lock makes one saver per display: the same
// display always gives the same name, another display another, and the name
// is a plain file name whatever the display's name holds.
//
//   InstanceLockName(":0")          -> "nupika-:0.lock"
//   InstanceLockName(":0.1")        -> "nupika-:0.lock"   (a screen of the same display)
//   InstanceLockName("unix:0")      -> "nupika-:0.lock"   (the local socket, as ":0")
//   InstanceLockName("wayland-1")   -> "nupika-wayland-1.lock"
//   InstanceLockName("")            -> "nupika.lock"      (no display named)
#pragma once

#include <string>
#include <string_view>

namespace nupika {

std::string InstanceLockName(std::string_view display);

}  // namespace nupika
