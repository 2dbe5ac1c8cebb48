// The settings file's keys as one load reads them: the file read whole once
// through the system's files, then every key found in memory, each value as
// the system's own profile functions would hand it over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "profile_text.h"
#include "runtime.h"

namespace nupika {

// The buffer the profile functions fill with a value: 254 characters and the NUL.
inline constexpr std::size_t kValueCapacity = 255;

// What a profile function leaves of `text` in a buffer of `capacity`
// characters counted in `unit`: at most capacity - 1 of them. Counted in
// bytes, the cut falls where it falls, as it does for the system's 8-bit
// functions; counted in UTF-16 characters, a character that does not fit
// whole (a pair of them) is left out whole.
std::string InValueBuffer(std::string text, std::size_t capacity, TextUnit unit);

class SettingsText {
 public:
  // The file at `path`: one that is missing, or that cannot be read (no
  // plain file, too large, not the user's to read), holds no keys.
  SettingsText(Runtime& runtime, const std::string& path);

  // The value of `key` in `section` up to its first NUL, as it fits in a
  // buffer of kValueCapacity; nothing when the file, section or key is
  // missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key);

 private:
  profile::Reader reader_;
  TextUnit unit_;
};

}  // namespace nupika
