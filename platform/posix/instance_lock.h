// One saver per display on a POSIX system: a lock file for each display in
// this user's own folder, locked for the life of the process.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace nupika::posix {

// The folder for this user's instance lock: $XDG_RUNTIME_DIR, else
// $XDG_CACHE_HOME/nupika or ~/.cache/nupika. Never a fixed name in a shared
// folder, where another user could take it first.
std::string LockFolder();

class InstanceLock {
 public:
  // Whether a lock file that is not there yet is made.
  enum class Make { IfMissing, Never };

  InstanceLock() = default;
  // The folder the lock files are in; LockFolder() where not given.
  explicit InstanceLock(std::string folder) : folder_(std::move(folder)), folder_given_(true) {}
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // Takes the lock of the display named `display` (its file named as
  // InstanceLockName names it) and keeps it; true when another process holds
  // it, which makes this start a second copy. Where no lock can be had (no
  // folder for it, or no file and Make::Never) nothing is held and the
  // answer is false: a start that cannot keep the rule still shows.
  // `kind` as InstanceLockName takes it: the lock of another process kind.
  bool SecondCopy(std::string_view display, Make make, std::string_view kind = {});
  // This process holds the lock.
  bool Held() const { return fd_ >= 0; }

 private:
  std::string folder_;
  bool folder_given_ = false;
  int fd_ = -1;
};

}  // namespace nupika::posix
