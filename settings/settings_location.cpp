/*
 * Picks the file to store settings in, the file to read them from and the folder to make first.
 * LocateSettings asks UsersOwn about the program's folder and then the file in it; only when
 * neither is the user's own does it build a per-user path with UserSettingsFolder. The config and
 * home paths pass through Absolute first, so Join can put one separator before the name.
 */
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

bool Inside(const std::string& path, const std::string& folder) {
  // The added separator keeps "/rootless" from counting as inside "/root".
  return path == folder || path.starts_with(folder + "/");
}

}  // namespace

std::optional<std::string> UserSettingsFolder(const UserConfigFacts& facts) {
  if (const auto config = Absolute(facts.xdg_config_home)) return Join(*config, "nupika");
  if (const auto home = Absolute(facts.home)) return Join(Join(*home, ".config"), "nupika");
  return std::nullopt;
}

bool UsersOwn(Runtime& runtime, const UserConfigFacts& facts, const std::string& path) {
  const std::optional<PathFacts> at = runtime.LookAtPath(path);
  if (!at || !at->exists || at->owner != facts.user) return false;
  if (facts.user != 0) return true;
  const std::optional<std::string> home = Absolute(facts.home);
  if (!home) return false;
  const std::optional<PathFacts> home_at = runtime.LookAtPath(*home);
  // A home that can't be looked at is compared by its path as configured.
  const std::string reached = home_at && home_at->exists ? home_at->reached : *home;
  return reached != "/" && Inside(at->reached, reached);
}

SettingsLocation LocateSettings(Runtime& runtime) {
  const std::string folder = AppFolder(runtime);
  const std::string beside = folder + "pelvo.ini";
  const SettingsLocation as_ever{beside, beside, ""};
  const std::optional<UserConfigFacts> facts = runtime.UserConfig();
  if (!facts || UsersOwn(runtime, *facts, folder) || UsersOwn(runtime, *facts, beside)) return as_ever;
  const std::optional<std::string> copy_folder = UserSettingsFolder(*facts);
  if (!copy_folder) return {"", beside, ""};
  const std::string copy = Join(*copy_folder, "pelvo.ini");
  // Once the copy exists it is both read and stored to, and no folder has to be made.
  if (runtime.PathExists(copy)) return {copy, copy, ""};
  return {copy, beside, *copy_folder};
}

}  // namespace nupika
