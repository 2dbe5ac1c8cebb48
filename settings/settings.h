// The settings file "pelvo.ini" (beside the program, or the user's own copy:
// settings_location.h), and the only ways any code reaches it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "conversions.h"
#include "keys.h"
#include "runtime.h"

namespace nupika {

// The program's folder, ending in the system's path separator.
std::string AppFolder(Runtime& runtime);
// The settings file (settings_location.h): AppFolder + "pelvo.ini", or the
// user's own copy where the program's folder is not theirs to write.
std::string SettingsPath(Runtime& runtime);

// The value of `key` in `section`, at most 254 characters, up to the first
// NUL; "" when the file, section or key is missing.
std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key);

// Keys and the text each is to hold.
using SettingValues = std::vector<std::pair<const SettingKey*, std::string>>;

// Stores every value as one change of the file: all of them, or, on any
// failure, none, the file left byte for byte as it was. Every line not
// named here is kept as it stands.
FileError WriteSettings(Runtime& runtime, const SettingValues& values);

// "Val<n>" as a 16-bit whole number; its fallback when it holds none.
std::int16_t ReadOption(Runtime& runtime, int n);
// "top1" or "left1" as a 32-bit whole number; its fallback when it holds none.
std::int32_t ReadPosition(Runtime& runtime, const SettingKey& key);

}  // namespace nupika
