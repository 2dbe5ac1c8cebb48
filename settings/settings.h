// The settings file "pelvo.ini" beside the program, and the only ways any
// code reaches it.
#pragma once

#include <cstdint>
#include <string>

#include "runtime.h"

namespace nupika {

// The program's folder, ending in the system's path separator.
std::string AppFolder(Runtime& runtime);
// AppFolder + "pelvo.ini".
std::string SettingsPath(Runtime& runtime);

// The value of `key` in `section`, at most 254 characters; "" when the file,
// section or key is missing.
std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key);
// Stores `value`; nonzero on success.
int WriteSetting(Runtime& runtime, const std::string& section, const std::string& key,
                 const std::string& value);

// "Val<n>" of section "time" as a 16-bit whole number.
std::int16_t ReadOption(Runtime& runtime, int n);

}  // namespace nupika
