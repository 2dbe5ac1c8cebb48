// Profile files on Linux, read and written the way the Windows profile
// functions do; the text rules are in settings/profile_text.h, the file
// handling here.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "plain_read.h"
#include "profile_text.h"
#include "runtime.h"

namespace nupika::posix {

// The profile functions for one process: the last file read is kept, read
// once, and read again only when it has changed (another file, size or
// time), so a start that asks for many keys reads the file once. Only a
// plain file is read: anything else in its place (a folder, a device, a
// pipe, a link the link rule does not follow) reads as missing, without
// waiting, and a write to it fails.
class ProfileFiles {
 public:
  explicit ProfileFiles(const FileCalls& calls = {}) : calls_(calls) {}
  std::string Read(const std::string& section, const std::string& key, const std::string& fallback,
                   std::size_t capacity, const std::string& path);
  // One key, as the profile function writes it.
  int Write(const std::string& section, const std::string& key, const std::string& value,
            const std::string& path, const FileCalls& calls = {});
  // The whole file edited and replaced (Runtime::EditWholeFile).
  FileError Edit(const std::string& path, const FileEdit& edit, const FileCalls& calls = {});
  // The whole file as it is (Runtime::ReadWholeFile).
  FileError ReadWhole(const std::string& path, std::string& bytes);
  // Lets go of the file kept; the next read reads it afresh.
  void Forget() { cached_.reset(); }

 private:
  struct Snapshot {
    std::string path;
    struct stat st;
    profile::Reader reader;
  };
  profile::Reader* Cached(const std::string& path);
  FileCalls calls_;
  std::optional<Snapshot> cached_;
};

}  // namespace nupika::posix
