#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "profile_text.h"

namespace nupika::fltk {
namespace {

enum class Read { Ok, Missing, Failed };

Read ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Read::Missing : Read::Failed;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Read::Failed;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return Read::Ok;
}

// What the profile functions leave in a buffer of `capacity` characters:
// the text up to its first NUL, at most capacity - 1 characters of it.
std::string InBuffer(std::string text, std::size_t capacity) {
  if (capacity == 0) return {};
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

bool WriteAll(int fd, std::string_view bytes, const FileCalls& calls) {
  while (!bytes.empty()) {
    const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A name no other file in the folder has yet is found by trying: O_EXCL
// refuses one that exists.
std::string TempSuffix(unsigned attempt) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<std::uint64_t>(::getpid()) << 32;
  seed += attempt * 0x9E3779B97F4A7C15ull;
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    suffix += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return suffix;
}

}  // namespace

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path) {
  std::string bytes;
  std::optional<std::string> value;
  if (ReadWholeFile(path, bytes) == Read::Ok) value = profile::FindValue(bytes, section, key);
  if (value) return InBuffer(std::move(*value), capacity);
  // The profile functions drop the fallback's trailing spaces.
  std::string text = fallback;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return InBuffer(std::move(text), capacity);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path) {
  return WriteProfileFile(section, key, value, path, FileCalls{});
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path, const FileCalls& calls) {
  std::string bytes;
  // A file that is there but cannot be read is never replaced by a new one.
  if (ReadWholeFile(path, bytes) == Read::Failed) return 0;
  return ReplaceFile(path, profile::SetValue(bytes, section, key, value), calls) ? 1 : 0;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, const FileCalls& calls) {
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return false;
    target = resolved;
  }

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // Like a read-only file on Windows, one nobody may write stays as it is,
  // even for root.
  if (exists && ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return false;
  // The old file's permissions, or the usual ones less the umask for a new file.
  const mode_t mode = exists ? (old.st_mode & 07777) : 0666;

  const std::size_t slash = target.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string name = target.substr(prefix.size());

  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = prefix + "." + name + "." + TempSuffix(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = (!exists || ::fchmod(fd, mode) == 0) && WriteAll(fd, bytes, calls) && calls.fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }

  // The rename itself reaches the disk with the folder; best effort.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace nupika::fltk
