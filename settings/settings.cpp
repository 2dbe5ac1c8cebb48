#include "settings.h"

#include "file_replace.h"
#include "profile_text.h"
#include "settings_location.h"

namespace nupika {
namespace {

// A folder that could not be made: the first one on its way that fails,
// so that the message names it (a file where a folder should be, say).
StoreResult FolderFailure(Runtime& runtime, const std::string& folder, FileError error) {
  for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (const FileError e = runtime.MakeFolders(part); e != FileError::None) {
      return {e, StoreResult::At::Folder, part, "", std::nullopt};
    }
  }
  return {error, StoreResult::At::Folder, folder, "", std::nullopt};
}

}  // namespace

std::string AppFolder(Runtime& runtime) {
  std::string folder = runtime.ProgramFolder();
  if (folder.empty() || folder.back() != runtime.PathSeparator()) folder += runtime.PathSeparator();
  return folder;
}

std::string SettingsPath(Runtime& runtime) { return LocateSettings(runtime).file; }

SettingsReader::SettingsReader(Runtime& runtime)
    : location_(LocateSettings(runtime)), text_(runtime, location_.read_from) {}

std::string SettingsReader::Read(const std::string& section, const std::string& key) const {
  return text_.Find(section, key).value_or("");
}

StoreResult StoreSettings(Runtime& runtime, const SettingValues& values) {
  const SettingsLocation location = LocateSettings(runtime);
  if (location.file.empty()) return {FileError::NoHome, StoreResult::At::Folder, "", "", std::nullopt};
  // The user's first store starts from the text beside the program, so that
  // every other line of it carries over; one the user may not read (an
  // administrator's private file) is no obstacle: the copy starts afresh.
  std::string start;
  const bool first_store = location.read_from != location.file;
  if (first_store && ReadWhole(*runtime.Files(), location.read_from, start) != FileError::None) start.clear();
  if (!location.make_folder.empty()) {
    if (const FileError error = runtime.MakeFolders(location.make_folder); error != FileError::None) {
      return FolderFailure(runtime, location.make_folder, error);
    }
  }
  // Key by key through the profile functions, a failure half-way would
  // leave half of them stored: the new text is made whole first, the way
  // those functions edit it, and put in the file's place in one step.
  const FileError error = EditFile(*runtime.Files(), location.file, [&](const std::string& old) {
    std::string text = first_store && old.empty() ? start : old;
    for (const auto& [key, value] : values) text = profile::SetValue(text, key->section, key->key, value);
    return text;
  });
  if (error == FileError::None) return {};
  StoreResult failed{error, StoreResult::At::File, location.file, "", std::nullopt};
  if (const std::optional<PathFacts> at = runtime.LookAtPath(location.file); at && !at->reached.empty()) {
    if (at->reached != location.file) {
      failed.path = at->reached;
      failed.link = location.file;
    }
    if (error == FileError::TooLarge && at->exists) failed.size = at->size;
  }
  return failed;
}

std::string ReadSetting(Runtime& runtime, const std::string& section, const std::string& key) {
  return SettingsReader(runtime).Read(section, key);
}

std::int16_t ReadOption(Runtime& runtime, int n) { return SettingsReader(runtime).Option(n); }

std::int32_t ReadPosition(Runtime& runtime, const SettingKey& key) { return SettingsReader(runtime).Position(key); }

FileError WriteSettings(Runtime& runtime, const SettingValues& values) { return StoreSettings(runtime, values).error; }

std::int16_t SettingsReader::Option(int n) const {
  const SettingKey& key = OptionKey(n);
  return ToInt16(Read(key.section, key.key), static_cast<std::int16_t>(key.fallback));
}

std::int32_t SettingsReader::Position(const SettingKey& key) const {
  return ToInt32(Read(key.section, key.key), key.fallback);
}

}  // namespace nupika
