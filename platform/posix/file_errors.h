// What a failed POSIX file call's errno means to the program, the same for
// reading, replacing and making folders.
#pragma once

#include "runtime.h"

namespace nupika::posix {

FileError FileErrorOf(int error);

}  // namespace nupika::posix
