#include "settings.h"

#include <cstdlib>

namespace nupika {

std::string AppFolder(Runtime& runtime) {
  std::string folder = runtime.ProgramFolder();
  if (folder.empty() || folder.back() != runtime.PathSeparator()) folder += runtime.PathSeparator();
  return folder;
}

std::string SettingsPath(Runtime& runtime) { return AppFolder(runtime) + "pelvo.ini"; }

std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key) {
  return runtime.ReadProfileString(section, key, "", 255, SettingsPath(runtime));
}

int WriteSetting(Runtime& runtime, const std::string& section, const std::string& key,
                 const std::string& value) {
  return runtime.WriteProfileString(section, key, value, SettingsPath(runtime));
}

std::int16_t ReadOption(Runtime& runtime, int n) {
  // Placeholder conversion until the full text-to-number rules land.
  return static_cast<std::int16_t>(std::atoi(ReadSetting(runtime, "time", "Val" + std::to_string(n)).c_str()));
}

}  // namespace nupika
