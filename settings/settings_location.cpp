#include "settings_location.h"

#include "settings.h"

namespace nupika {
namespace {

// An absolute path with no separator at its end (but "/" itself).
std::optional<std::string> Absolute(const std::optional<std::string>& path) {
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  std::string folder = *path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

}  // namespace

std::optional<std::string> UserSettingsFolder(const UserConfigFacts& facts) {
  if (const auto config = Absolute(facts.xdg_config_home)) return Join(*config, "nupika");
  if (const auto home = Absolute(facts.home)) return Join(Join(*home, ".config"), "nupika");
  return std::nullopt;
}

SettingsLocation LocateSettings(Runtime& runtime) {
  const std::string beside = AppFolder(runtime) + "pelvo.ini";
  const SettingsLocation as_ever{beside, beside, ""};
  const std::optional<UserConfigFacts> facts = runtime.UserConfig();
  if (!facts || runtime.MayWriteFolder(AppFolder(runtime)) || runtime.MayWriteFile(beside)) return as_ever;
  const std::optional<std::string> folder = UserSettingsFolder(*facts);
  if (!folder) return as_ever;
  const std::string copy = Join(*folder, "pelvo.ini");
  if (runtime.PathExists(copy)) return {copy, copy, ""};
  return {copy, beside, *folder};
}

}  // namespace nupika
