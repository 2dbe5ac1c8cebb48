// The settings file "pelvo.ini" beside the program, and the only ways any
// code reaches it.
#pragma once

#include <cstdint>
#include <string>

#include "conversions.h"
#include "runtime.h"

namespace nupika {

// The settings dialog's design position in twips: where it opens when
// "top1"/"left1" hold no usable number.
inline constexpr std::int32_t kDesignTop = 1470;
inline constexpr std::int32_t kDesignLeft = 855;

// The program's folder, ending in the system's path separator.
std::string AppFolder(Runtime& runtime);
// AppFolder + "pelvo.ini".
std::string SettingsPath(Runtime& runtime);

// The value of `key` in `section`, at most 254 characters, up to the first
// NUL; "" when the file, section or key is missing.
std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key);
// Stores `value`; nonzero on success.
int WriteSetting(Runtime& runtime, const std::string& section, const std::string& key,
                 const std::string& value);

// "Val<n>" of section "time" as a 16-bit whole number; 0 when it holds none.
std::int16_t ReadOption(Runtime& runtime, int n);
// `key` ("top1" or "left1") of section "Window" as a 32-bit whole number;
// `design` when it holds none.
std::int32_t ReadPosition(Runtime& runtime, const std::string& key, std::int32_t design);

}  // namespace nupika
