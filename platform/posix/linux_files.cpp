/*
 * Reads a file and replaces or rewrites it through Linux system calls, with the state kept between
 * the steps. OpenBeside or OpenInPlace must come first, as Reserve, Write, Finish and Keep work on
 * fd_; for a file opened beside the old one, Commit then renames it over the target and Abandon
 * drops it. The read side is separate: Read leaves a descriptor that Superseded uses up. Each step
 * given the target's path resolves its links anew through LinkTarget.
 */
#include "linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "file_errors.h"
#include "link_target.h"

namespace nupika::posix {
namespace {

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

// "a.ini" gives ".", "/a.ini" gives "/", and "/etc/a.ini" gives "/etc".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool InGroup(gid_t group) {
  // getgroups need not list the effective group, so it is compared on its own.
  if (group == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  // If the list grew between the two calls, this one fails and the answer is no.
  const int got = ::getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Device and inode tell one file from another; size and times tell its states apart. The change
// time moves even when a program sets the modification time back.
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
  // Only descriptors are closed here; unlinking a named temporary is Abandon's part.
  ~LinuxFiles() override {
    Close();
    ForgetRead();
  }

  FileError Look(const std::string& path, FileFacts& facts) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    struct stat st {};
    if (::lstat(target->c_str(), &st) != 0) {
      // Nothing there is an answer, not a failure: `facts` stays as the caller passed it.
      if (errno == ENOENT || errno == ENOTDIR) return FileError::None;
      return FileErrorOf(errno);
    }
    facts.exists = true;
    facts.plain = S_ISREG(st.st_mode);
    // This looks at the mode bits alone: 0444 is read-only, 0644 is not. Run by root, a file can
    // be both read-only and writable.
    facts.read_only = (st.st_mode & 0222) == 0;
    facts.writable = ::access(target->c_str(), W_OK) == 0;
    facts.stamp = StampOf(st);
    const bool root = ::geteuid() == 0;
    const std::string folder = FolderOf(*target);
    struct stat dir {};
    const bool folder_known = ::stat(folder.c_str(), &dir) == 0;
    // Sticky: only the file's or the folder's owner may put a file in its place.
    const bool sticky_foreign =
        folder_known && (dir.st_mode & S_ISVTX) && dir.st_uid != ::geteuid() && st.st_uid != ::geteuid() && !root;
    // A rename brings in a new inode: other hard links would keep the old contents, so the file
    // must have one name only. Its owner and group must be ones this user can give the new file,
    // and the folder must allow entries to be changed.
    facts.replaceable = st.st_nlink == 1 && (root || (st.st_uid == ::geteuid() && InGroup(st.st_gid))) &&
                        folder_known && ::access(folder.c_str(), W_OK | X_OK) == 0 && !sticky_foreign;
    return FileError::None;
  }

  FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    struct stat st {};
    // An earlier read's descriptor is closed before ReadWholeFile is handed read_fd_, or it would
    // leak.
    ForgetRead();
    switch (ReadWholeFile(*target, bytes, st, error, calls_, &read_fd_)) {
      case Found::Ok:
        stamp = StampOf(st);
        return FileError::None;
      // The same value FileErrorOf gives for ENOENT.
      case Found::Missing:
        return FileError::FolderGone;
      case Found::Unusable:
        break;
    }
    return error;
  }

  FileError OpenBeside(const std::string& path, const std::string& temp, bool& taken) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    Close();
    const std::string folder = FolderOf(*target);
    struct stat old {};
    // A new file takes the usual permissions less the umask; a replacement
    // stays the user's alone until Keep gives it the old one's.
    const mode_t mode = ::lstat(target->c_str(), &old) == 0 ? 0600 : 0666;
    // The unnamed file is made in the target's own folder because linkat and rename cannot cross
    // file systems.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      named_ = false;
      // Only noted for now; Commit gives the file this name.
      temp_ = folder + "/" + NameOf(temp);
      return FileError::None;
    }
    // A missing folder would stop the named way as well. Other errors, such as a file system
    // without unnamed files, go on to it.
    if (errno == ENOENT || errno == ENOTDIR) return FileError::FolderGone;
    temp_ = folder + "/" + NameOf(temp);
    // O_EXCL fails on a name already in use, even by a link, so nothing there is overwritten.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ < 0) {
      if (errno == EEXIST) {
        // Not an error: the caller learns through `taken` that this name is in use.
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
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    Close();
    // The old contents stay, as there is no O_TRUNC; Finish sets the length. O_NOFOLLOW refuses a
    // link put here since LinkTarget looked, and O_NONBLOCK keeps a FIFO from holding up the open.
    fd_ = ::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    // ELOOP is how O_NOFOLLOW reports a link.
    if (fd_ < 0) return errno == ELOOP ? FileError::ForeignLink : FileErrorOf(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      Close();
      return FileError::NotAFile;
    }
    // No temporary exists, so Abandon has nothing to unlink and leaves the file in place.
    named_ = false;
    temp_.clear();
    return FileError::None;
  }

  FileError Reserve(std::uint64_t size) override {
    if (size == 0) return FileError::None;
    // The blocks taken without the size changing, where the file system can.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return FileError::None;
    // A real failure, a full disk say, ends here; only a missing feature goes on to the slower
    // way.
    if (errno != EOPNOTSUPP && errno != ENOSYS) return FileErrorOf(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return FileErrorOf(errno);
    if (static_cast<std::uint64_t>(st.st_size) >= size) return FileError::None;
    // This one lengthens the file, so it starts at the present end: with 300 bytes there and 1000
    // wanted, it takes 700 from offset 300. It returns its error instead of setting errno.
    const int e = ::posix_fallocate(fd_, st.st_size, static_cast<off_t>(size) - st.st_size);
    if (e == 0) return FileError::None;
    // The file as it was, to the byte.
    if (::ftruncate(fd_, st.st_size) != 0) return FileErrorOf(errno);
    return FileErrorOf(e);
  }

  // One call may take fewer bytes than it was given; `written` tells the caller where to go on.
  // Only a write interrupted before its first byte is repeated here.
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
    // Cuts off the old tail in place: 500 bytes written over a file of 800 would otherwise leave
    // 300 old ones behind.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return FileErrorOf(errno);
    // The contents must be on the disk before Commit's rename, or a crash could leave the name on
    // an incomplete file.
    if (calls_.fsync(fd_) != 0) return FileErrorOf(errno);
    return FileError::None;
  }

  FileError Keep(const std::string& path) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    // Owner, mode and attributes are all read through this one descriptor, so they belong to one
    // file even if the name changes hands meanwhile.
    const int old = ::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (old < 0) return FileErrorOf(errno);
    const FileError kept = KeepFrom(old);
    ::close(old);
    return kept;
  }

  FileError Commit(const std::string& path) override {
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    if (!target) return error;
    if (!named_) {
      // Whole and on the disk: only now does it get a name.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      // Linking straight from the descriptor can need a privilege; the /proc path does the same
      // without it. Neither call replaces an existing name.
      if (::linkat(fd_, "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH) != 0 &&
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return FileErrorOf(errno);
      }
      // The name is on the disk now, so should the rename fail, Abandon has to unlink it.
      named_ = true;
    }
    // The swap is one step: whoever opens the target gets the old file or the new one, whole.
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
    // An unnamed file vanishes as it is closed; one with a name has to be unlinked.
    if (named_) ::unlink(temp_.c_str());
    named_ = false;
    Close();
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    // The number may soon stand for another file, which a second Close must not close.
    fd_ = -1;
  }

  std::vector<Leftover> Leftovers(const std::string& path, const std::string& prefix) override {
    std::vector<Leftover> found;
    FileError error = FileError::None;
    const std::optional<std::string> target = LinkTarget(path, error);
    // A link that may not be followed gives an empty list; the error goes no further.
    if (!target) return found;
    const std::string folder = FolderOf(*target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (!name.starts_with(prefix)) continue;
      struct stat st {};
      const std::string at = folder + "/" + name;
      // Links, folders and files gone since they were listed are passed over.
      if (::lstat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      found.push_back({at, st.st_uid == ::geteuid(), Nanoseconds(st.st_mtim)});
    }
    ::closedir(dir);
    return found;
  }

  // Looks for bytes appended since Read, through the kept descriptor, which leads to the old file
  // even after a rename took its name. With 100 bytes read and 130 there now, `added` gets bytes
  // 100 to 129. Only growth up to kLargestProfile counts.
  bool Superseded(const FileStamp& read, std::string& added) override {
    struct stat st {};
    const bool grew = read_fd_ >= 0 && ::fstat(read_fd_, &st) == 0 && StampOf(st) != read &&
                      static_cast<std::uint64_t>(st.st_size) > read.size &&
                      static_cast<std::uint64_t>(st.st_size) <= kLargestProfile;
    if (grew) {
      added.resize(static_cast<std::size_t>(st.st_size) - static_cast<std::size_t>(read.size));
      const ssize_t n = ::pread(read_fd_, added.data(), added.size(), static_cast<off_t>(read.size));
      // A short read keeps what came; a failed one leaves `added` empty, and the answer is false.
      added.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    // The descriptor serves once: without another Read, the next call answers false.
    ForgetRead();
    return grew && !added.empty();
  }

  void Remove(const std::string& leftover) override { ::unlink(leftover.c_str()); }
  std::int64_t RunStarted() override { return g_run_started; }
  // The process id in the upper half gives two processes different seeds even at the same clock
  // reading.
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
    // The group can differ even for the same user, as a new file may take it from its folder.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      return FileErrorOf(errno);
    }
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644
    // becomes 0644.
    if (::fchmod(fd_, st.st_mode & 07777) != 0) return FileErrorOf(errno);
    // Without a buffer the call gives the size needed. If the list outgrows it before the second
    // call, that call fails and so does the step.
    ssize_t size = ::flistxattr(old, nullptr, 0);
    // A file system without extended attributes has nothing to carry over.
    if (size < 0) return errno == ENOTSUP ? FileError::None : FileErrorOf(errno);
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(old, names.data(), names.size());
    if (size < 0) return FileErrorOf(errno);
    names.resize(static_cast<std::size_t>(size));
    // The names lie end to end, each closed by a null: for user.a and user.b, 14 bytes in all,
    // `at` goes 0, 7, 14.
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
      // One attribute that cannot be set fails the whole step, so the caller learns that the copy
      // is incomplete.
      if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return FileErrorOf(errno);
    }
    return FileError::None;
  }

  void ForgetRead() {
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = -1;
  }

  FileCalls calls_;
  // The file being written, -1 while none is open.
  int fd_ = -1;
  // The file last read, held so that what reached it after the last look
  // and before the swap can still be found.
  int read_fd_ = -1;
  // Whether temp_ is a name on the disk that is ours to unlink.
  bool named_ = false;
  std::string temp_;
};

}  // namespace

std::unique_ptr<FileSystem> LinuxFileSystem(const FileCalls& calls) { return std::make_unique<LinuxFiles>(calls); }

}  // namespace nupika::posix
