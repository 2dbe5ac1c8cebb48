#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "file_errors.h"
#include "file_replace.h"
#include "link_rule.h"
#include "profile_text.h"

namespace nupika::posix {
namespace {

enum class Found { Ok, Missing, Unusable };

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

// The whole file at `target`, in one pass. Only a plain file is ever
// opened, and without waiting (a pipe put in its place between the look and
// the open would otherwise block the open until a writer comes), nor
// through a link put there since the links were weighed.
Found ReadWholeFile(const std::string& target, std::string& bytes, struct stat& st, FileError& error,
                   const FileCalls& calls, int* kept = nullptr) {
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

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// On the coarse clock the kernel stamps files by, so a file made after
// this moment never looks older than it.
std::int64_t Now() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return Nanoseconds(t);
}

// When this run began: any file of ours older than this is a past run's.
const std::int64_t g_run_started = Now();

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = ::getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// The file system of Linux for the one replace procedure: a new file made
// unnamed where the file system allows (O_TMPFILE), so a killed OK leaves
// nothing behind, and given the old file's owner, mode, access list and
// extended attributes.
class LinuxFiles final : public FileSystem {
 public:
  explicit LinuxFiles(const FileCalls& calls) : calls_(calls) {}
  ~LinuxFiles() override {
    Close();
    ForgetRead();
  }

  FileError Look(const std::string& path, FileFacts& facts) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    struct stat st {};
    if (::lstat(target->c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return FileError::None;
      return FileErrorOf(errno);
    }
    facts.exists = true;
    facts.plain = S_ISREG(st.st_mode);
    facts.read_only = (st.st_mode & 0222) == 0;
    facts.writable = ::access(target->c_str(), W_OK) == 0;
    facts.stamp = StampOf(st);
    const bool root = ::geteuid() == 0;
    const std::string folder = FolderOf(*target);
    struct stat dir {};
    const bool folder_known = ::stat(folder.c_str(), &dir) == 0;
    // Sticky: only the file's or the folder's owner may put a file in its place.
    const bool sticky_foreign = folder_known && (dir.st_mode & S_ISVTX) && dir.st_uid != ::geteuid() &&
                                st.st_uid != ::geteuid() && !root;
    facts.replaceable = st.st_nlink == 1 && (root || (st.st_uid == ::geteuid() && InGroup(st.st_gid))) &&
                        folder_known && ::access(folder.c_str(), W_OK | X_OK) == 0 && !sticky_foreign;
    return FileError::None;
  }

  FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    struct stat st {};
    ForgetRead();
    switch (ReadWholeFile(*target, bytes, st, error, calls_, &read_fd_)) {
      case Found::Ok:
        stamp = StampOf(st);
        return FileError::None;
      case Found::Missing:
        return FileError::FolderGone;
      case Found::Unusable:
        break;
    }
    return error;
  }

  FileError OpenBeside(const std::string& path, const std::string& temp, bool& taken) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    Close();
    const std::string folder = FolderOf(*target);
    struct stat old {};
    // A new file takes the usual permissions less the umask; a replacement
    // stays the user's alone until Keep gives it the old one's.
    const mode_t mode = ::lstat(target->c_str(), &old) == 0 ? 0600 : 0666;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      named_ = false;
      temp_ = folder + "/" + NameOf(temp);
      return FileError::None;
    }
    if (errno == ENOENT || errno == ENOTDIR) return FileError::FolderGone;
    temp_ = folder + "/" + NameOf(temp);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ < 0) {
      if (errno == EEXIST) {
        taken = true;
        return FileError::None;
      }
      return FileErrorOf(errno);
    }
    named_ = true;
    return FileError::None;
  }

  FileError OpenInPlace(const std::string& path) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    Close();
    fd_ = ::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) return errno == ELOOP ? FileError::ForeignLink : FileErrorOf(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      Close();
      return FileError::NotAFile;
    }
    named_ = false;
    temp_.clear();
    return FileError::None;
  }

  FileError Reserve(std::uint64_t size) override {
    if (size == 0) return FileError::None;
    // The blocks taken without the size changing, where the file system can.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return FileError::None;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return FileErrorOf(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return FileErrorOf(errno);
    if (static_cast<std::uint64_t>(st.st_size) >= size) return FileError::None;
    const int e = ::posix_fallocate(fd_, st.st_size, static_cast<off_t>(size) - st.st_size);
    if (e == 0) return FileError::None;
    // The file as it was, to the byte.
    if (::ftruncate(fd_, st.st_size) != 0) return FileErrorOf(errno);
    return FileErrorOf(e);
  }

  FileError Write(std::string_view bytes, std::size_t& written) override {
    for (;;) {
      const ssize_t n = calls_.write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FileErrorOf(errno);
      written = static_cast<std::size_t>(n);
      return FileError::None;
    }
  }

  FileError Finish(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return FileErrorOf(errno);
    if (calls_.fsync(fd_) != 0) return FileErrorOf(errno);
    return FileError::None;
  }

  FileError Keep(const std::string& path) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    const int old = ::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (old < 0) return FileErrorOf(errno);
    const FileError kept = KeepFrom(old);
    ::close(old);
    return kept;
  }

  FileError Commit(const std::string& path) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return error;
    if (!named_) {
      // Whole and on the disk: only now does it get a name.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(fd_, "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH) != 0 &&
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return FileErrorOf(errno);
      }
      named_ = true;
    }
    if (::rename(temp_.c_str(), target->c_str()) != 0) return FileErrorOf(errno);
    named_ = false;
    Close();
    // The rename itself reaches the disk with the folder; best effort.
    const int dir = ::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return FileError::None;
  }

  void Abandon() override {
    if (named_) ::unlink(temp_.c_str());
    named_ = false;
    Close();
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::vector<Leftover> Leftovers(const std::string& path, const std::string& prefix) override {
    std::vector<Leftover> found;
    FileError error = FileError::None;
    const std::optional<std::string> target = Target(path, error);
    if (!target) return found;
    const std::string folder = FolderOf(*target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (!name.starts_with(prefix)) continue;
      struct stat st {};
      const std::string at = folder + "/" + name;
      if (::lstat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      found.push_back({at, st.st_uid == ::geteuid(), Nanoseconds(st.st_mtim)});
    }
    ::closedir(dir);
    return found;
  }

  bool Superseded(const FileStamp& read, std::string& added) override {
    struct stat st {};
    const bool grew = read_fd_ >= 0 && ::fstat(read_fd_, &st) == 0 && StampOf(st) != read &&
                      static_cast<std::uint64_t>(st.st_size) > read.size &&
                      static_cast<std::uint64_t>(st.st_size) <= kLargestProfile;
    if (grew) {
      added.resize(static_cast<std::size_t>(st.st_size) - static_cast<std::size_t>(read.size));
      const ssize_t n = ::pread(read_fd_, added.data(), added.size(), static_cast<off_t>(read.size));
      added.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ForgetRead();
    return grew && !added.empty();
  }

  void Remove(const std::string& leftover) override { ::unlink(leftover.c_str()); }
  std::int64_t RunStarted() override { return g_run_started; }
  std::uint64_t Seed() override {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32);
  }

 private:
  // Owner and group first (a change of owner clears the set-id bits), then
  // the mode, then every extended attribute, the access list among them.
  FileError KeepFrom(int old) {
    struct stat st {};
    if (::fstat(old, &st) != 0) return FileErrorOf(errno);
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return FileErrorOf(errno);
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      return FileErrorOf(errno);
    }
    if (::fchmod(fd_, st.st_mode & 07777) != 0) return FileErrorOf(errno);
    ssize_t size = ::flistxattr(old, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? FileError::None : FileErrorOf(errno);
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(old, names.data(), names.size());
    if (size < 0) return FileErrorOf(errno);
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
      const std::string name = names.c_str() + at;
      at += name.size() + 1;
      if (name.empty()) continue;
      ssize_t length = ::fgetxattr(old, name.c_str(), nullptr, 0);
      if (length < 0) return FileErrorOf(errno);
      std::string value(static_cast<std::size_t>(length), '\0');
      length = ::fgetxattr(old, name.c_str(), value.data(), value.size());
      if (length < 0) return FileErrorOf(errno);
      value.resize(static_cast<std::size_t>(length));
      if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return FileErrorOf(errno);
    }
    return FileError::None;
  }

  void ForgetRead() {
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = -1;
  }

  FileCalls calls_;
  int fd_ = -1;
  // The file last read, held so that what reached it after the last look
  // and before the swap can still be found.
  int read_fd_ = -1;
  bool named_ = false;
  std::string temp_;
};

}  // namespace

std::string ProfileFiles::Read(const std::string& section, const std::string& key, const std::string& fallback,
                               std::size_t capacity, const std::string& path) {
  std::optional<std::string> value;
  if (profile::Reader* reader = Cached(path)) value = reader->Find(section, key);
  return profile::InBuffer(profile::ReadResult(std::move(value), fallback), capacity);
}

profile::Reader* ProfileFiles::Cached(const std::string& path) {
  FileError error = FileError::None;
  // A link the rule will not follow reads as no file at all.
  const std::optional<std::string> target = Target(path, error);
  struct stat st {};
  if (!target || LookAt(*target, st, error) != Found::Ok) {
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

FileError ProfileFiles::Edit(const std::string& path, const FileEdit& edit, const FileCalls& calls) {
  cached_.reset();
  LinuxFiles files(calls);
  return EditFile(files, path, edit);
}

FileError ProfileFiles::ReadWhole(const std::string& path, std::string& bytes) {
  LinuxFiles files(calls_);
  return ReadWholeSettings(files, path, bytes);
}

int ProfileFiles::Write(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path, const FileCalls& calls) {
  const FileError error = Edit(
      path, [&](const std::string& old) { return profile::SetValue(old, section, key, value); }, calls);
  return error == FileError::None ? 1 : 0;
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
  return ProfileFiles().Edit(path, [bytes](const std::string&) { return std::string(bytes); }, calls);
}

}  // namespace nupika::posix
