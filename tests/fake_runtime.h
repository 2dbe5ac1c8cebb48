// A runtime for the unit tests: every fact is a field the test sets, every
// service is recorded, and ending the program throws ProgramEnded so a test
// can see that it happened.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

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
  int cursor_counter = 0;
  int show_cursor_calls = 0;
  TwipSize picture_size{1500, 1500};
  // path -> (section, key) -> value
  std::map<std::string, std::map<std::pair<std::string, std::string>, std::string>> files;
  int write_result = 1;
  int ended = 0;
  int modal_shown = 0;
  std::vector<TwipRect> work_areas{{0, 0, 28800, 15600}};  // 1920 x 1040 at 96 dpi
  // Every message box shown: title, text.
  std::vector<std::pair<std::string, std::string>> messages;
  // Every write attempted, in order: section, key, value.
  std::vector<std::tuple<std::string, std::string, std::string>> writes;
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
  int ShowCursor(bool show) override {
    ++show_cursor_calls;
    cursor_counter += show ? 1 : -1;
    return cursor_counter;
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
  int WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                         const std::string& path) override {
    writes.emplace_back(section, key, value);
    if (write_result) files[path][{section, key}] = value;
    return write_result;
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
