// A runtime for the unit tests: every fact is a field the test sets, every
// service is recorded, and ending the program throws ProgramEnded so a test
// can see that it happened.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
  std::string coverage_asked;      // the text last asked about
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
  // replaced it (Files).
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
  // Every file read, in order.
  std::vector<std::string> reads;
  // Files that may not be read, and why.
  std::map<std::string, FileError> read_errors;
  // How the system takes 8-bit text (nothing: as it stands) and counts a
  // value's length.
  std::function<std::optional<std::string>(std::string_view)> code_page;
  TextUnit value_unit = TextUnit::Byte;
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
  std::unique_ptr<FileSystem> Files() override;
  std::optional<std::string> CodePageText(std::string_view bytes) override {
    return code_page ? code_page(bytes) : std::nullopt;
  }
  TextUnit ValueUnit() const override { return value_unit; }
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
  void SetKey(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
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

// The fake's files: `texts` is the disk, each file replaced whole; every
// replacement is recorded in `replacements` as it is written, and fails as
// `write_error` and `disk_room` say.
class MemoryFiles final : public FileSystem {
 public:
  explicit MemoryFiles(FakeRuntime& runtime) : rt_(runtime) {}
  FileError Look(const std::string& path, FileFacts& facts) override {
    if (const auto text = rt_.texts.find(path); text != rt_.texts.end()) {
      facts.exists = true;
      facts.stamp = StampOf(text->second);
    }
    return FileError::None;
  }
  FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) override {
    rt_.reads.push_back(path);
    if (const auto refused = rt_.read_errors.find(path); refused != rt_.read_errors.end()) return refused->second;
    const auto text = rt_.texts.find(path);
    if (text == rt_.texts.end()) return FileError::FolderGone;
    bytes = text->second;
    stamp = StampOf(bytes);
    return FileError::None;
  }
  FileError OpenBeside(const std::string&, const std::string&, bool&) override { return Open(); }
  FileError OpenInPlace(const std::string&) override { return Open(); }
  FileError Reserve(std::uint64_t) override { return FileError::None; }
  FileError Write(std::string_view bytes, std::size_t& written) override {
    rt_.replacements.back().append(bytes);
    if (rt_.disk_room && rt_.replacements.back().size() > *rt_.disk_room) return FileError::DiskFull;
    written = bytes.size();
    return FileError::None;
  }
  FileError Finish(std::uint64_t) override { return rt_.write_error; }
  FileError Keep(const std::string&) override { return FileError::None; }
  FileError Commit(const std::string& path) override {
    rt_.texts[path] = rt_.replacements.back();
    return FileError::None;
  }
  void Abandon() override {}
  void Close() override {}
  std::vector<Leftover> Leftovers(const std::string&, const std::string&) override { return {}; }
  void Remove(const std::string&) override {}
  std::int64_t RunStarted() override { return 0; }
  std::uint64_t Seed() override { return 0; }

 private:
  FileError Open() {
    rt_.replacements.emplace_back();
    return FileError::None;
  }
  static FileStamp StampOf(const std::string& text) { return {0, std::hash<std::string>{}(text), text.size(), 0, 0}; }
  FakeRuntime& rt_;
};

inline std::unique_ptr<FileSystem> FakeRuntime::Files() { return std::make_unique<MemoryFiles>(*this); }

}  // namespace nupika::testing
