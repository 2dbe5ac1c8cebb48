// The facts of a user's own files on Linux, for the settings' location
// (settings/settings_location.h).
#pragma once

#include <string>

#include "runtime.h"

namespace nupika::posix {

// What is at `path`, every link followed (Runtime::LookAtPath); a link
// that leads nowhere gives the path it leads to.
PathFacts LookAtPath(const std::string& path);
// Whether anything stands at `path`, a link or a dangling one included.
bool PathExists(const std::string& path);
// Makes `folder` and the folders above it that are missing, each readable
// by the user alone; a folder already there is left as it is.
FileError MakeFolders(const std::string& folder);

}  // namespace nupika::posix
