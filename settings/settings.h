// The settings file "pelvo.ini" (beside the program, or the user's own copy:
// settings_location.h), and the only ways any code reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversions.h"
#include "keys.h"
#include "runtime.h"
#include "settings_location.h"
#include "settings_text.h"

namespace nupika {

// The program's folder, ending in the system's path separator.
std::string AppFolder(Runtime& runtime);
// The settings file (settings_location.h): AppFolder + "pelvo.ini", or the
// user's own copy where the program's folder is not theirs to write.
std::string SettingsPath(Runtime& runtime);

// The settings as one load reads them: the file located once
// (settings_location.h) and read once (settings_text.h), every key then
// found in what was read. Made afresh for each load, since a store may
// have made the user's copy, and let go of with it: a saver runs for hours
// and never reads its settings again.
class SettingsReader {
 public:
  explicit SettingsReader(Runtime& runtime);

  // The value of `key` in `section`, at most 254 characters, up to the
  // first NUL; "" when the file, section or key is missing.
  std::string Read(const std::string& section, const std::string& key) const;
  // "Val<n>" as a 16-bit whole number; its fallback when it holds none.
  std::int16_t Option(int n) const;
  // "top1" or "left1" as a 32-bit whole number; its fallback when it holds none.
  std::int32_t Position(const SettingKey& key) const;
  // The settings file as located (SettingsPath).
  const std::string& File() const { return location_.file; }

 private:
  SettingsLocation location_;
  mutable SettingsText text_;
};

// Keys and the text each is to hold.
using SettingValues = std::vector<std::pair<const SettingKey*, std::string>>;

// Why a store failed, and where, as the user finds it.
struct StoreResult {
  FileError error = FileError::None;
  // What the system refused: the settings file, or a folder the first
  // store makes for the user's copy.
  enum class At { File, Folder } at = At::File;
  // That file, where the links lead (a read-only target behind a link),
  // or that folder: the first one that could not be made; "" with no home.
  std::string path;
  // The settings file's own name where `path` is where its link leads.
  std::string link;
  // A file too large: its size, where the system tells it.
  std::optional<std::uint64_t> size;
};

// One key, by a reader of its own: SettingsReader's Read, Option and
// Position for a caller that reads no other.
std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key);
std::int16_t ReadOption(Runtime& runtime, int n);
std::int32_t ReadPosition(Runtime& runtime, const SettingKey& key);

// Stores every value as one change of the file: all of them, or, on any
// failure, none, the file left byte for byte as it was. Every line not
// named here is kept as it stands.
StoreResult StoreSettings(Runtime& runtime, const SettingValues& values);
// StoreSettings, the reason alone.
FileError WriteSettings(Runtime& runtime, const SettingValues& values);

}  // namespace nupika
