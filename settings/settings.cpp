#include "settings.h"

namespace nupika {
namespace {

// The buffer the profile functions fill: 254 characters and the NUL.
constexpr std::size_t kValueCapacity = 255;

}  // namespace

std::string AppFolder(Runtime& runtime) {
  std::string folder = runtime.ProgramFolder();
  if (folder.empty() || folder.back() != runtime.PathSeparator()) folder += runtime.PathSeparator();
  return folder;
}

std::string SettingsPath(Runtime& runtime) { return AppFolder(runtime) + "pelvo.ini"; }

std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key) {
  std::string value = runtime.ReadProfileString(section, key, "", kValueCapacity, SettingsPath(runtime));
  // What a C buffer of that size would hold, whatever the backend hands back.
  const std::size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
  if (value.size() > kValueCapacity - 1) value.resize(kValueCapacity - 1);
  return value;
}

int WriteSetting(Runtime& runtime, const std::string& section, const std::string& key,
                 const std::string& value) {
  return runtime.WriteProfileString(section, key, value, SettingsPath(runtime));
}

std::int16_t ReadOption(Runtime& runtime, int n) {
  return ToInt16(ReadSetting(runtime, "time", "Val" + NumberText(n)), 0);
}

std::int32_t ReadPosition(Runtime& runtime, const std::string& key, std::int32_t design) {
  return ToInt32(ReadSetting(runtime, "Window", key), design);
}

}  // namespace nupika
