// A runtime for the unit tests: every fact is a field the test sets, every
// service is recorded, and ending the program throws ProgramEnded so a test
// can see that it happened.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "keys.h"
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
  DeviceScale scale;
  TwipSize stage = scale.ToTwips(1920, 1080);
  std::string time_of_day = "9:05:07";
  // Where the clock's letters lie; nothing: unknown.
  std::optional<TwipRect> clock_ink;
  PointerCounter cursor;
  int show_cursor_calls = 0;
  TwipSize picture_size{1500, 1500};
  // path -> (section, key) -> value: the keys of a file the test made.
  std::map<std::string, std::map<std::pair<std::string, std::string>, std::string>> files;
  // path -> the whole text, once the program has written one there; its
  // keys are in `files` too.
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
    auto file = files.find(path);
    if (file == files.end()) return fallback;
    auto value = file->second.find({section, key});
    if (value == file->second.end()) return fallback;
    return value->second.substr(0, capacity - 1);
  }
  WholeFile ReadWholeFile(const std::string& path) override {
    WholeFile whole;
    if (auto text = texts.find(path); text != texts.end()) {
      whole.exists = true;
      whole.bytes = text->second;
    } else if (auto file = files.find(path); file != files.end()) {
      whole.exists = true;
      for (const auto& [name, value] : file->second) {
        whole.bytes = profile::SetValue(whole.bytes, name.first, name.second, value);
      }
    }
    return whole;
  }
  FileError ReplaceWholeFile(const std::string& path, const std::string& bytes) override {
    replacements.push_back(bytes);
    if (write_error != FileError::None) return write_error;
    if (disk_room && bytes.size() > *disk_room) return FileError::DiskFull;
    texts[path] = bytes;
    auto& keys = files[path];
    for (const SettingKey& k : kSettingKeys) keys[{k.section, k.key}];
    for (auto& [name, value] : keys) value = profile::FindValue(bytes, name.first, name.second).value_or("");
    std::erase_if(keys, [](const auto& entry) { return entry.second.empty(); });
    return FileError::None;
  }
  [[noreturn]] void EndProgram() override {
    ++ended;
    throw ProgramEnded{};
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
};

}  // namespace nupika::testing
