// How the settings file is replaced, on every system: the new text is made
// from the file as it is, written whole beside it and put in its place in
// one step, or, where a new file could not keep all the old one has, written
// into the old file after its room is reserved. Each system answers the
// small interface below; the order of the steps and every rule are here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime.h"

namespace nupika {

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

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What is at `path` (after the links the system lets us follow). An error
  // when it may not even be looked at.
  virtual FileError Look(const std::string& path, FileFacts& facts) = 0;
  // The whole file, and the stamp of the version read.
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

// How often the file is read and edited again when another program changes
// it while OK writes.
inline constexpr int kEditRounds = 4;

// The name of a new file beside `name` starts so; a run's leftovers are
// found by it.
std::string TempPrefix(std::string_view name);

// The whole file at `path` as the settings read it (Runtime::ReadWholeFile):
// a file not there yet is no settings at all, empty and no error, as for
// the profile reads.
FileError ReadWholeSettings(FileSystem& files, const std::string& path, std::string& bytes);

// Replaces the file at `path` by `edit` of its text: all of it or, after
// any failure, nothing; the answer says why not.
FileError EditFile(FileSystem& files, const std::string& path, const FileEdit& edit);

}  // namespace nupika
