// Profile files on Windows, read and written the way the profile functions
// treat them (the text rules are settings/profile_text.h) through the file
// functions alone, by the file's wide-character path in the form that lifts
// the classic length limit: any folder a user can name, of any length the
// program can run from, is one whose settings are read back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "file_replace.h"
#include "profile_text.h"
#include "runtime.h"

namespace nupika::win32 {

// `path` (UTF-8) as the file functions take it: a full path of 248
// characters or more (what a folder's name may reach, file names left
// aside) in its "\\?\" form, the rest as it is.
std::wstring SystemPath(std::string_view path);

// The profile files of one process: the last file read is kept, read once,
// and read again only when it has changed, so a start that asks for many
// keys reads the file once. Only a plain file is read: anything else in its
// place reads as missing.
class ProfileFiles {
 public:
  // Runtime::ReadProfileString: what the profile function would read into
  // a buffer of `capacity` UTF-16 characters, as UTF-8; an 8-bit file is in
  // the system's code page.
  std::string Read(const std::string& section, const std::string& key, const std::string& fallback,
                   std::size_t capacity, const std::string& path);
  // Runtime::EditWholeFile, by the one replace procedure.
  FileError Edit(const std::string& path, const FileEdit& edit);
  // Runtime::ReadWholeFile.
  FileError ReadWhole(const std::string& path, std::string& bytes);
  // Lets go of the file kept; the next read reads it afresh.
  void Forget() { cached_.reset(); }

 private:
  struct Snapshot {
    std::string path;
    FileStamp stamp;
    profile::Reader reader;
  };
  profile::Reader* Cached(const std::string& path);
  std::optional<Snapshot> cached_;
};

}  // namespace nupika::win32
