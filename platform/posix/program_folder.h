#pragma once

#include <string>

namespace nupika::posix {

// The folder holding the running program file, from /proc; "" where the
// system does not tell.
std::string ProgramFolder();

}  // namespace nupika::posix
