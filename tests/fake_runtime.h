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
  std::string command_text;
  std::string program_folder = "/opt/nupika";
  char separator = '/';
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

  bool PreviousInstance() override { return previous_instance; }
  std::string CommandText() override { return command_text; }
  std::string ProgramFolder() override { return program_folder; }
  char PathSeparator() const override { return separator; }
  TwipSize StageMetrics() override { return stage; }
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
};

}  // namespace nupika::testing
