// The eleven keys of "pelvo.ini" and what each reads as when it holds no
// usable number: the one list every reader, writer and test goes by.
#pragma once

#include <array>
#include <cstdint>

namespace nupika {

struct SettingKey {
  const char* section;
  const char* key;
  // 32-bit whole numbers (a place in twips); 16-bit otherwise.
  bool wide;
  // What a missing or unusable value reads as.
  std::int32_t fallback;
};

// In the order OK stores them: the dialog's place, then "Val1" to "Val9".
inline constexpr std::array<SettingKey, 11> kSettingKeys{{
    {"Window", "top1", true, 1470},
    {"Window", "left1", true, 855},
    {"time", "Val1", false, 0},
    {"time", "Val2", false, 0},
    {"time", "Val3", false, 0},
    {"time", "Val4", false, 0},
    {"time", "Val5", false, 0},
    {"time", "Val6", false, 0},
    {"time", "Val7", false, 0},
    {"time", "Val8", false, 0},
    {"time", "Val9", false, 0},
}};

inline constexpr const SettingKey& kTop1 = kSettingKeys[0];
inline constexpr const SettingKey& kLeft1 = kSettingKeys[1];

// "Val<n>", n from 1 to 9.
constexpr const SettingKey& OptionKey(int n) { return kSettingKeys[static_cast<std::size_t>(n) + 1]; }

}  // namespace nupika
