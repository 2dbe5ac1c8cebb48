#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "link_rule.h"
#include "profile_text.h"

namespace nupika::fltk {
namespace {

enum class Found { Ok, Missing, Unusable };

FileError ErrorOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return FileError::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::NoPermission;
    case ENOENT:
    case ENOTDIR:
      return FileError::FolderGone;
    case EISDIR:
      return FileError::NotAFile;
    default:
      return FileError::Other;
  }
}

// The name the file is read and written by: `path`, or the file a link
// there leads to when the link rule lets it be followed.
std::optional<std::string> Target(const std::string& path, FileError& error) {
  const LinkLookup lookup{
      [](const std::string& at) {
        NameFacts facts;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return facts;
        facts.owner = st.st_uid;
        if (!S_ISLNK(st.st_mode)) {
          facts.kind = NameFacts::Kind::Other;
          return facts;
        }
        facts.kind = NameFacts::Kind::Link;
        char text[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof text) facts.target.assign(text, static_cast<std::size_t>(n));
        return facts;
      },
      [](const std::string& folder, std::uint32_t& owner) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return false;
        owner = st.st_uid;
        return true;
      }};
  const LinkWalk walk = FollowLinks(path, static_cast<std::uint32_t>(::geteuid()), lookup);
  switch (walk.outcome) {
    case LinkWalk::Outcome::Reached:
      return walk.path;
    case LinkWalk::Outcome::Foreign:
      error = FileError::ForeignLink;
      return std::nullopt;
    case LinkWalk::Outcome::Loop:
      error = FileError::Other;
      return std::nullopt;
  }
  return std::nullopt;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// What is at `target` (a name with no link to follow): Missing when
// nothing is, Unusable when it is anything but a plain file we can hold (a
// folder, a device, a pipe, a socket, more than kLargestProfile bytes).
Found Look(const std::string& target, struct stat& st, FileError& error) {
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::Missing;
    error = ErrorOf(errno);
    return Found::Unusable;
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kLargestProfile) {
    error = FileError::NotAFile;
    return Found::Unusable;
  }
  return Found::Ok;
}

// The whole file at `target`, in one pass. Only a plain file is ever
// opened, and without waiting (a pipe put in its place between the look and
// the open would otherwise block the open until a writer comes), nor
// through a link put there since the links were weighed.
Found ReadWholeFile(const std::string& target, std::string& bytes, struct stat& st, FileError& error,
                   const FileCalls& calls) {
  bytes.clear();
  if (const Found look = Look(target, st, error); look != Found::Ok) return look;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::Missing;
    error = errno == ELOOP ? FileError::ForeignLink : ErrorOf(errno);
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
        error = FileError::NotAFile;
        return Found::Unusable;
      }
      bytes.resize(std::min<std::size_t>(kLargestProfile, bytes.size() + 65536));
    }
    const ssize_t n = calls.read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorOf(errno);
      ::close(fd);
      bytes.clear();
      return Found::Unusable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return Found::Ok;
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
    if (n == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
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

std::string ProfileFiles::Read(const std::string& section, const std::string& key, const std::string& fallback,
                               std::size_t capacity, const std::string& path) {
  std::optional<std::string> value;
  if (profile::Reader* reader = Cached(path)) value = reader->Find(section, key);
  if (value) return InBuffer(std::move(*value), capacity);
  // The profile functions drop the fallback's trailing spaces.
  std::string text = fallback;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return InBuffer(std::move(text), capacity);
}

profile::Reader* ProfileFiles::Cached(const std::string& path) {
  FileError error = FileError::None;
  // A link the rule will not follow reads as no file at all.
  const std::optional<std::string> target = Target(path, error);
  struct stat st {};
  if (!target || Look(*target, st, error) != Found::Ok) {
    cached_.reset();
    return nullptr;
  }
  if (cached_ && cached_->path == *target && SameFile(cached_->st, st)) return &cached_->reader;
  cached_.reset();
  std::string bytes;
  if (ReadWholeFile(*target, bytes, st, error, calls_) != Found::Ok) return nullptr;
  cached_.emplace(Snapshot{*target, st, profile::Reader(std::move(bytes))});
  return &cached_->reader;
}

WholeFile ProfileFiles::ReadWhole(const std::string& path, const FileCalls& calls) {
  cached_.reset();
  WholeFile file;
  const std::optional<std::string> target = Target(path, file.error);
  if (!target) return file;
  struct stat st {};
  // A file that is there but cannot be read, or is no plain file, is never
  // replaced by a new one.
  const Found read = ReadWholeFile(*target, file.bytes, st, file.error, calls);
  file.exists = read == Found::Ok;
  return file;
}

FileError ProfileFiles::Replace(const std::string& path, std::string_view bytes, const FileCalls& calls) {
  cached_.reset();
  return ReplaceFile(path, bytes, calls);
}

int ProfileFiles::Write(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path, const FileCalls& calls) {
  const WholeFile file = ReadWhole(path, calls);
  if (file.error != FileError::None) return 0;
  return Replace(path, profile::SetValue(file.bytes, section, key, value), calls) == FileError::None ? 1 : 0;
}

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path) {
  return ProfileFiles().Read(section, key, fallback, capacity, path);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path) {
  return ProfileFiles().Write(section, key, value, path);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path, const FileCalls& calls) {
  return ProfileFiles().Write(section, key, value, path, calls);
}

FileError ReplaceFile(const std::string& path, std::string_view bytes, const FileCalls& calls) {
  FileError refused = FileError::None;
  const std::optional<std::string> resolved = Target(path, refused);
  if (!resolved) return refused;
  const std::string& target = *resolved;

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return ErrorOf(errno);
  if (exists && !S_ISREG(old.st_mode)) return FileError::NotAFile;
  // Like a read-only file on Windows, one nobody may write stays as it is,
  // even for root.
  if (exists && ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return FileError::NoPermission;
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
    if (fd < 0 && errno != EEXIST) return ErrorOf(errno);
  }
  if (fd < 0) return FileError::Other;

  int error = 0;
  bool ok = (!exists || ::fchmod(fd, mode) == 0) && WriteAll(fd, bytes, calls) && calls.fsync(fd) == 0;
  if (!ok) error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return ErrorOf(error);
  }

  // The rename itself reaches the disk with the folder; best effort.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FileError::None;
}

}  // namespace nupika::fltk
