// A runtime for the unit tests: every fact is a field the test sets, every
// service is recorded, and ending the program throws ProgramEnded so a test
// can see that it happened.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pointer_counter.h"
#include "profile_text.h"
#include "runtime.h"

namespace nupika::testing {

struct ProgramEnded {};

class FakeRuntime : public Runtime {
 public:
  bool previous_instance = false;
  int previous_instance_asked = 0;
  std::string command_text;
  std::string program_folder = "/opt/nupika";
  char separator = '/';
  SaverHostFacts host_facts{true, std::nullopt};
  bool has_terminal = true;  // false: as on Windows
  std::string usage_printed;
  std::string errors_printed;
  TextCoverage coverage = TextCoverage::Covered;
  std::string coverage_asked;  // the text last asked about
  std::optional<int> exit_status;  // of the last EndProgramWithStatus
  DeviceScale scale;
  TwipSize stage = scale.ToTwips(1920, 1080);
  std::string time_of_day = "9:05:07";
  // Where the clock's letters lie; nothing: unknown.
  std::optional<TwipRect> clock_ink;
  PointerCounter cursor;
  int show_cursor_calls = 0;
  TwipSize picture_size{1500, 1500};
  // path -> the file's whole text, as the test made it or the program last
  // replaced it; the profile function reads its keys from there.
  std::map<std::string, std::string> texts;
  // What the next replacements fail with; None: they succeed.
  FileError write_error = FileError::None;
  // Bytes the disk has room for: a longer file fails as a full disk does.
  std::optional<std::size_t> disk_room;
  // Every text the program put in a file's place, in order, stored or not.
  std::vector<std::string> replacements;
  int ended = 0;
  int modal_shown = 0;
  std::vector<TwipRect> work_areas{{0, 0, 28800, 15600}};  // 1920 x 1040 at 96 dpi
  // Every message box shown: title, text.
  std::vector<std::pair<std::string, std::string>> messages;
  int hosted_shown = 0;
  HostWindow hosted_window;
  // Where a user's own copy of the settings may go; nothing, as on Windows.
  std::optional<UserConfigFacts> user_config;
  // What LookAtPath finds, by path (a folder without its last "/");
  // `reached` empty: the path itself.
  std::map<std::string, PathFacts> paths;
  // Files that may not be read whole, and why.
  std::map<std::string, FileError> read_errors;
  // The folders the program made.
  std::vector<std::string> made_folders;
  FileError make_folder_error = FileError::None;

  bool PreviousInstance() override {
    ++previous_instance_asked;
    return previous_instance;
  }
  std::string CommandText() override { return command_text; }
  std::string ProgramFolder() override { return program_folder; }
  char PathSeparator() const override { return separator; }
  SaverHostFacts SaverHost() override { return host_facts; }
  bool PrintUsage(const std::string& text) override {
    if (has_terminal) usage_printed += text;
    return has_terminal;
  }
  void PrintError(const std::string& text) override { errors_printed += text; }
  TextCoverage Coverage(const std::string& text) override {
    coverage_asked = text;
    return coverage;
  }
  TwipSize StageMetrics() override { return stage; }
  std::vector<TwipRect> WorkAreas() override { return work_areas; }
  DeviceScale DisplayScale() override { return scale; }
  std::string TimeOfDay() override { return time_of_day; }
  std::optional<TwipRect> TextInk(const std::string&, const TextFont&) override { return clock_ink; }
  int ShowCursor(bool show) override {
    ++show_cursor_calls;
    return cursor.Change(show);
  }
  TwipSize PictureSize(Picture picture) override { return picture == Picture::None ? TwipSize{} : picture_size; }
  std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                std::size_t capacity, const std::string& path) override {
    auto text = texts.find(path);
    if (text == texts.end()) return fallback;
    return profile::InBuffer(profile::FindValue(text->second, section, key).value_or(fallback), capacity);
  }
  FileError EditWholeFile(const std::string& path, const FileEdit& edit) override {
    auto text = texts.find(path);
    const std::string bytes = edit(text == texts.end() ? std::string() : text->second);
    replacements.push_back(bytes);
    if (write_error != FileError::None) return write_error;
    if (disk_room && bytes.size() > *disk_room) return FileError::DiskFull;
    texts[path] = bytes;
    return FileError::None;
  }
  FileError ReadWholeFile(const std::string& path, std::string& bytes) override {
    if (const auto refused = read_errors.find(path); refused != read_errors.end()) {
      bytes.clear();
      return refused->second;
    }
    auto text = texts.find(path);
    bytes = text == texts.end() ? std::string() : text->second;
    return FileError::None;
  }
  std::optional<UserConfigFacts> UserConfig() override { return user_config; }
  std::optional<PathFacts> LookAtPath(const std::string& path) override {
    std::string key = path;
    if (key.size() > 1 && key.back() == '/') key.pop_back();
    const auto found = paths.find(key);
    if (found == paths.end()) return std::nullopt;
    PathFacts facts = found->second;
    if (facts.reached.empty()) facts.reached = key;
    return facts;
  }
  bool PathExists(const std::string& path) override { return texts.contains(path); }
  FileError MakeFolders(const std::string& folder) override {
    if (make_folder_error == FileError::None) made_folders.push_back(folder);
    return make_folder_error;
  }
  [[noreturn]] void EndProgram() override {
    ++ended;
    throw ProgramEnded{};
  }
  void EndProgramWithStatus(int status) override {
    exit_status = status;
    EndProgram();
  }
  void ShowModal(SaverForm& form) override {
    ++modal_shown;
    form.Load();
  }
  void ShowModal(DialogForm& form) override {
    ++modal_shown;
    form.Load();
  }
  void ShowMessage(const std::string& title, const std::string& text) override { messages.emplace_back(title, text); }
  void ShowHosted(SaverForm& form, const HostWindow& window) override {
    ++hosted_shown;
    hosted_window = window;
    form.Load();
  }

  // Sets one key of the file at `path` as an editor would, making the file
  // when there is none.
  void SetKey(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value) {
    texts[path] = profile::SetValue(texts[path], section, key, value);
  }
  // One key of the file at `path` as the profile function reads it; "" when
  // the file or the key is missing.
  std::string Key(const std::string& path, const std::string& section, const std::string& key) const {
    auto text = texts.find(path);
    if (text == texts.end()) return "";
    return profile::FindValue(text->second, section, key).value_or("");
  }
};

}  // namespace nupika::testing
