/*
 * Picks a folder for the lock files and takes an exclusive flock on one of them. The open
 * descriptor in fd_ carries the lock, so it is kept for the life of the object.
 */
#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "instance_lock_name.h"

namespace nupika::posix {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // Only an absolute path counts; anything else is as good as unset.
  return v && *v == '/' ? std::string(v) : std::string();
}

}  // namespace

std::string LockFolder() {
  if (std::string runtime = Env("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime;
  std::string cache = Env("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = Env("HOME");
    if (home.empty()) return {};
    cache = home + "/.cache";
  }
  ::mkdir(cache.c_str(), 0700);
  const std::string folder = cache + "/nupika";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::SecondCopy(std::string_view display, Make make, std::string_view kind) {
  // A second open of the same file would conflict with our own lock and look like another copy.
  if (fd_ >= 0) return false;
  const std::string folder = folder_given_ ? folder_ : LockFolder();
  if (folder.empty()) return false;
  const std::string path = folder + "/" + InstanceLockName(display, kind);
  const int create = make == Make::IfMissing ? O_CREAT : 0;
  const int fd = ::open(path.c_str(), O_RDWR | create | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return false;
  }
  const int err = errno;
  ::close(fd);
  // Only a lock held elsewhere means a second copy; any other failure lets the start go on.
  return err == EWOULDBLOCK;
}

}  // namespace nupika::posix
