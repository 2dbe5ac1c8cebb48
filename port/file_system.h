// The files the program keeps (its settings, the daemons' lists it edits),
// as each system hands them over: bytes in, bytes out. What is read, when
// a file is replaced and every rule of doing so are the core's
// (settings/file_replace.h); a backend answers the small interface below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nupika {

// Why a file could not be read or written, as far as the system tells.
enum class FileError {
  None,
  DiskFull,      // no room left on the disk (or over the user's quota)
  NoPermission,  // the file or its folder is not the user's to write, or read-only
  FolderGone,    // the folder holding it does not exist
  ForeignLink,   // a link another user put in its place
  NotAFile,      // a folder, device or pipe stands in its place
  TooLarge,      // it is, or would become, larger than kLargestProfile
  InUse,         // another program holds it open and lets nobody write it
  KeptChanging,  // another program changed it at every try
  NoHome,        // the user has no home folder to keep a copy of their own in
  Other,
};

// A settings file larger than this is no settings file, on every system: it
// reads as missing and is never rewritten, rather than being held in memory.
// Far beyond any settings a person keeps, and small enough that reading,
// editing and writing it whole takes a fraction of a second.
inline constexpr std::size_t kLargestProfile = std::size_t{16} << 20;

// The new text of a file made from its text now ("" when there is none).
using FileEdit = std::function<std::string(const std::string& old)>;

// What tells one version of a file from another.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // of its other facts, where the system keeps that
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct FileFacts {
  bool exists = false;
  bool plain = true;       // a plain file, not a folder, device or pipe
  bool read_only = false;  // marked so that nobody writes it
  bool writable = true;    // the user may write it
  // A new file put in its place can carry all it has: it has one name, it is
  // the user's own (or the user may give it its owner), and the folder is
  // the user's to write.
  bool replaceable = true;
  FileStamp stamp;
};

// A file an OK left behind when it was stopped half-way.
struct Leftover {
  std::string path;
  bool mine = false;          // the user's own
  std::int64_t modified = 0;  // same clock as RunStarted
};

// One system's files, for one read or one replacement at a time.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What is at `path` (after the links the system lets us follow). An error
  // when it may not even be looked at.
  virtual FileError Look(const std::string& path, FileFacts& facts) = 0;
  // The whole file, and the stamp of the version read: only a plain file of
  // at most kLargestProfile bytes, and never by waiting for a device or a
  // pipe; FolderGone when nothing is there.
  virtual FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) = 0;

  // One file open for writing at a time. OpenBeside makes a new file in the
  // folder of `path`, named `temp` or, where the system can, unnamed until
  // it is whole; `taken` says the name is another file's. OpenInPlace opens
  // `path` itself, changing nothing yet.
  virtual FileError OpenBeside(const std::string& path, const std::string& temp, bool& taken) = 0;
  virtual FileError OpenInPlace(const std::string& path) = 0;
  // Room for `size` bytes, taken before a byte changes.
  virtual FileError Reserve(std::uint64_t size) = 0;
  // Writes from the file's start on, at most all of `bytes`; `written` says
  // how many went (0 with no error: no room).
  virtual FileError Write(std::string_view bytes, std::size_t& written) = 0;
  // Ends the file at `size` and puts it on the disk.
  virtual FileError Finish(std::uint64_t size) = 0;
  // Gives the new file what the old one at `path` has: permissions, owner,
  // access lists, other data. An error when it cannot all be given.
  virtual FileError Keep(const std::string& path) = 0;
  // The new file takes the place of `path` (or is given its name).
  virtual FileError Commit(const std::string& path) = 0;
  // After a swap: whether the file read (now replaced) grew after `read`
  // was taken, and by what, where the system can still tell (an appender's
  // line that reached the old file in the moment between the last look and
  // the swap).
  virtual bool Superseded(const FileStamp& read, std::string& added) {
    (void)read;
    (void)added;
    return false;
  }
  // Closes the open file; a new one is removed.
  virtual void Abandon() = 0;
  virtual void Close() = 0;

  // Files beside `path` whose names start with `prefix`.
  virtual std::vector<Leftover> Leftovers(const std::string& path, const std::string& prefix) = 0;
  virtual void Remove(const std::string& leftover) = 0;
  // When this run began, on the clock of Leftover::modified.
  virtual std::int64_t RunStarted() = 0;
  // A number that differs from run to run, for new names.
  virtual std::uint64_t Seed() = 0;
};

}  // namespace nupika
