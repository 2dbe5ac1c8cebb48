#include "plain_read.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "file_errors.h"

namespace nupika::posix {

namespace {

// What is at `target` (a name with no link to follow): Missing when
// nothing is, Unusable when it is anything but a plain file we can hold (a
// folder, a device, a pipe, a socket, more than kLargestProfile bytes).
Found LookAt(const std::string& target, struct stat& st, FileError& error) {
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::Missing;
    error = FileErrorOf(errno);
    return Found::Unusable;
  }
  if (!S_ISREG(st.st_mode)) {
    error = FileError::NotAFile;
    return Found::Unusable;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kLargestProfile) {
    error = FileError::TooLarge;
    return Found::Unusable;
  }
  return Found::Ok;
}

}  // namespace

// Only a plain file is ever opened, and without waiting (a pipe put in its
// place between the look and the open would otherwise block the open until
// a writer comes), nor through a link put there since the links were
// weighed.
Found ReadWholeFile(const std::string& target, std::string& bytes, struct stat& st, FileError& error,
                    const FileCalls& calls, int* kept) {
  bytes.clear();
  if (const Found look = LookAt(target, st, error); look != Found::Ok) return look;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::Missing;
    error = errno == ELOOP ? FileError::ForeignLink : FileErrorOf(errno);
    return Found::Unusable;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    error = FileError::NotAFile;
    return Found::Unusable;
  }
  st = opened;
  bytes.resize(static_cast<std::size_t>(opened.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // It grew while being read: read on, within the limit.
      if (bytes.size() >= kLargestProfile) {
        ::close(fd);
        bytes.clear();
        error = FileError::TooLarge;
        return Found::Unusable;
      }
      bytes.resize(std::min<std::size_t>(kLargestProfile, bytes.size() + 65536));
    }
    const ssize_t n = calls.read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = FileErrorOf(errno);
      ::close(fd);
      bytes.clear();
      return Found::Unusable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (kept) {
    *kept = fd;
  } else {
    ::close(fd);
  }
  bytes.resize(got);
  return Found::Ok;
}

}  // namespace nupika::posix
