#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace nupika::posix {

static std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : std::string();
}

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

static int LockFile(const std::string& folder, const std::string& name, int create) {
  if (folder.empty()) return -1;
  const std::string path = folder + "/" + name;
  const int fd = ::open(path.c_str(), O_RDWR | create | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int err = errno;
  ::close(fd);
  return err == EWOULDBLOCK ? -2 : -1;
}

int TakeInstanceLock(const std::string& folder, const std::string& name) { return LockFile(folder, name, O_CREAT); }

int TakeExistingInstanceLock(const std::string& folder, const std::string& name) { return LockFile(folder, name, 0); }

}  // namespace nupika::posix
