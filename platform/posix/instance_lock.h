#pragma once

#include <string>

namespace nupika::posix {

// The folder for this user's instance lock: $XDG_RUNTIME_DIR, else
// $XDG_CACHE_HOME/nupika or ~/.cache/nupika. Never a fixed name in a shared
// folder, where another user could take it first.
std::string LockFolder();

// Takes the exclusive lock on the file `name` in `folder`. Returns the open
// descriptor that holds it (kept for the life of the process), -2 when
// another process holds it, or -1 when no lock file can be had at all.
int TakeInstanceLock(const std::string& folder, const std::string& name);
// The same, where the file is there already; -1 where it is not: a start
// asks before it has a display, and makes the file only once it has one.
int TakeExistingInstanceLock(const std::string& folder, const std::string& name);

}  // namespace nupika::posix
