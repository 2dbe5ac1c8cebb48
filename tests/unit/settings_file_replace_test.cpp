// The one replace procedure on a file system of the test's own, which can
// fail any step, be changed by another program between any two steps, or be
// killed at any step.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_replace.h"

namespace nupika {
namespace {

constexpr char kPath[] = "/opt/nupika/pelvo.ini";
const std::string kOld = "[time]\r\nVal1=0\r\n";

struct Killed {};

// The new text: "Val1=1" in place of "Val1=0", wherever the old one has it.
std::string Edit(const std::string& old) {
  std::string text = old;
  const std::size_t at = text.find("Val1=0");
  if (at != std::string::npos) text[at + 5] = '1';
  else text += "[time]\r\nVal1=1\r\n";
  return text;
}

class FakeFiles : public FileSystem {
 public:
  struct File {
    std::string bytes;
    bool mine = true;
    std::int64_t modified = 0;
    std::uint64_t id = 0;
    std::uint64_t claimed_size = 0;  // the size it says it has, when not 0
  };
  std::map<std::string, File> files;  // by full path
  bool replaceable = true;
  bool read_only = false;
  bool writable = true;
  bool plain = true;
  std::optional<std::size_t> disk_room;  // bytes the disk has left
  std::int64_t clock = 100;              // the time a file written now gets
  std::int64_t run_started = 50;

  // The next call is step number `steps`; at `kill_at` the process dies,
  // at `fail_at` the call fails with `failure`, and at `change_at` another
  // program appends a line first.
  int steps = 0;
  int kill_at = -1;
  int fail_at = -1;
  FileError failure = FileError::Other;
  std::set<int> change_at;
  bool change_always = false;
  std::vector<std::string> calls;

  void Put(const std::string& path, const std::string& bytes) { files[path] = File{bytes, true, clock, ++ids_}; }
  std::optional<std::string> Text(const std::string& path) const {
    const auto f = files.find(path);
    if (f == files.end()) return std::nullopt;
    return f->second.bytes;
  }

  FileError Look(const std::string& path, FileFacts& facts) override {
    if (const auto e = Step("Look")) return *e;
    const auto f = files.find(path);
    if (f == files.end()) return FileError::None;
    facts.exists = true;
    facts.plain = plain;
    facts.read_only = read_only;
    facts.writable = writable;
    facts.replaceable = replaceable;
    facts.stamp = Stamp(f->second);
    return FileError::None;
  }
  FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) override {
    if (const auto e = Step("Read")) return *e;
    const auto f = files.find(path);
    if (f == files.end()) return FileError::FolderGone;
    bytes = f->second.bytes;
    stamp = Stamp(f->second);
    return FileError::None;
  }
  FileError OpenBeside(const std::string&, const std::string& temp, bool& taken) override {
    if (const auto e = Step("OpenBeside")) return *e;
    if (files.count(temp)) {
      taken = true;
      return FileError::None;
    }
    open_ = temp;
    at_ = 0;
    in_place_ = false;
    files[open_] = File{"", true, clock, ++ids_};
    return FileError::None;
  }
  FileError OpenInPlace(const std::string& path) override {
    if (const auto e = Step("OpenInPlace")) return *e;
    open_ = path;
    at_ = 0;
    in_place_ = true;
    return FileError::None;
  }
  FileError Reserve(std::uint64_t size) override {
    if (const auto e = Step("Reserve")) return *e;
    const std::size_t have = files[open_].bytes.size();
    if (disk_room && size > have + *disk_room) return FileError::DiskFull;
    return FileError::None;
  }
  FileError Write(std::string_view bytes, std::size_t& written) override {
    if (const auto e = Step("Write")) return *e;
    File& f = files[open_];
    std::size_t n = bytes.size();
    if (disk_room && !in_place_) n = std::min(n, *disk_room);
    if (disk_room && !in_place_) *disk_room -= n;
    // A few bytes a call, so a kill can fall between writes.
    n = std::min<std::size_t>(n, 4);
    if (f.bytes.size() < at_ + n) f.bytes.resize(at_ + n);
    f.bytes.replace(at_, n, bytes.substr(0, n));
    at_ += n;
    f.modified = clock;
    written = n;
    return FileError::None;
  }
  FileError Finish(std::uint64_t size) override {
    if (const auto e = Step("Finish")) return *e;
    files[open_].bytes.resize(size);
    return FileError::None;
  }
  FileError Keep(const std::string&) override { return Step("Keep").value_or(FileError::None); }
  FileError Commit(const std::string& path) override {
    if (const auto e = Step("Commit")) return *e;
    replaced_ = files[path];
    files[path] = files[open_];
    files.erase(open_);
    open_.clear();
    return FileError::None;
  }
  void Abandon() override {
    calls.push_back("Abandon");
    if (!in_place_ && !open_.empty()) files.erase(open_);
    Close();
  }
  void Close() override {
    open_.clear();
    at_ = 0;
    in_place_ = false;
  }
  std::vector<Leftover> Leftovers(const std::string& path, const std::string& prefix) override {
    std::vector<Leftover> found;
    const std::string start = path.substr(0, path.rfind('/') + 1) + prefix;
    for (const auto& [name, f] : files) {
      if (name.starts_with(start)) found.push_back({name, f.mine, f.modified});
    }
    return found;
  }
  bool Superseded(const FileStamp& read, std::string& added) override {
    if (!replaced_ || replaced_->bytes.size() <= read.size) return false;
    added = replaced_->bytes.substr(read.size);
    replaced_.reset();
    return true;
  }
  void Remove(const std::string& leftover) override { files.erase(leftover); }
  std::int64_t RunStarted() override { return run_started; }
  std::uint64_t Seed() override { return 0x1234'5678'9ABC'DEF0ull; }

  // Everything in the folder but the settings file.
  std::set<std::string> Others() const {
    std::set<std::string> names;
    for (const auto& [name, f] : files) {
      if (name != kPath) names.insert(name);
    }
    return names;
  }

 private:
  std::optional<FileError> Step(const char* name) {
    calls.push_back(name);
    const int step = steps++;
    if ((change_always || change_at.count(step)) && files.count(kPath)) {
      File& f = files[kPath];
      f.bytes += "appended" + std::to_string(step) + "=1\r\n";
      f.modified = ++clock;
    }
    if (step == kill_at) throw Killed{};
    if (step == fail_at) return failure;
    return std::nullopt;
  }
  static FileStamp Stamp(const File& f) {
    return {1, f.id, f.claimed_size ? f.claimed_size : f.bytes.size(), f.modified, 0};
  }

  std::string open_;
  std::optional<File> replaced_;  // the file the last swap replaced
  std::size_t at_ = 0;
  bool in_place_ = false;
  std::uint64_t ids_ = 0;
};

// How many steps a whole OK takes on this file system.
int StepsOf(FakeFiles files) {
  EXPECT_EQ(EditFile(files, kPath, Edit), FileError::None);
  return files.steps;
}

// Killed at any step of a replacement, the file holds the old text or the
// new, never a mix; the next run's OK stores and leaves nothing behind.
TEST(FileReplace, AKillAtAnyStepLeavesTheOldTextOrTheNew) {
  for (const bool exists : {true, false}) {
    FakeFiles start;
    if (exists) start.Put(kPath, kOld);
    const int steps = StepsOf(start);
    for (int kill = 0; kill < steps; ++kill) {
      SCOPED_TRACE((exists ? "file there, killed at step " : "no file, killed at step ") + std::to_string(kill));
      FakeFiles files = start;
      files.kill_at = kill;
      EXPECT_THROW(EditFile(files, kPath, Edit), Killed);
      const std::optional<std::string> text = files.Text(kPath);
      EXPECT_TRUE(text == (exists ? std::optional(kOld) : std::nullopt) || text == Edit(exists ? kOld : ""))
          << (text ? *text : "<none>");

      // The next run.
      files.kill_at = -1;
      files.run_started = files.clock + 1;
      files.clock += 2;
      EXPECT_EQ(EditFile(files, kPath, Edit), FileError::None);
      EXPECT_EQ(files.Text(kPath), Edit(exists ? kOld : ""));
      EXPECT_EQ(files.Others(), std::set<std::string>{});
    }
  }
}

// A failure at any step stores all or nothing, and leaves no new file; a
// step that only the new file's way needs falls back to writing in place.
TEST(FileReplace, AFailureAtAnyStepStoresAllOrNothing) {
  FakeFiles start;
  start.Put(kPath, kOld);
  const int steps = StepsOf(start);
  for (int fail = 0; fail < steps; ++fail) {
    FakeFiles files = start;
    files.fail_at = fail;
    files.failure = FileError::NoPermission;
    const FileError error = EditFile(files, kPath, Edit);
    SCOPED_TRACE("failing " + files.calls[static_cast<std::size_t>(fail)]);
    if (error == FileError::None) {
      EXPECT_EQ(files.Text(kPath), Edit(kOld));
    } else {
      EXPECT_EQ(error, FileError::NoPermission);
      EXPECT_EQ(files.Text(kPath), kOld);
    }
    EXPECT_EQ(files.Others(), std::set<std::string>{});
  }
}

TEST(FileReplace, WhereANewFileCannotKeepAllItIsWrittenInPlace) {
  struct Case {
    const char* name;
    bool replaceable;
    const char* failing;  // the step of the new file's way that fails
  };
  const Case cases[] = {
      {"a second name, another owner, a folder not the user's", false, nullptr},
      {"no new file may be made in the folder", true, "OpenBeside"},
      {"the old one's owner, mode or access list cannot be given", true, "Keep"},
      {"the old one will not be swapped", true, "Commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.Put(kPath, kOld);
    files.replaceable = c.replaceable;
    if (c.failing) {
      FakeFiles counted = files;
      EditFile(counted, kPath, Edit);
      for (std::size_t i = 0; i < counted.calls.size(); ++i) {
        if (counted.calls[i] == c.failing) files.fail_at = static_cast<int>(i);
      }
    }
    const std::uint64_t id_before = files.files[kPath].id;
    EXPECT_EQ(EditFile(files, kPath, Edit), FileError::None);
    EXPECT_EQ(files.Text(kPath), Edit(kOld));
    EXPECT_EQ(files.files[kPath].id, id_before) << "the same file, written over";
    EXPECT_EQ(files.Others(), std::set<std::string>{});
  }
}

// A disk too full for the new text: in place, the reservation fails before a
// byte changes; beside, the new file is given up.
TEST(FileReplace, AFullDiskChangesNothing) {
  for (const bool replaceable : {true, false}) {
    SCOPED_TRACE(replaceable ? "new file" : "in place");
    FakeFiles files;
    files.Put(kPath, "[time]\r\n");
    files.replaceable = replaceable;
    files.disk_room = 3;
    EXPECT_EQ(EditFile(files, kPath, Edit), FileError::DiskFull);
    EXPECT_EQ(files.Text(kPath), "[time]\r\n");
    EXPECT_EQ(files.Others(), std::set<std::string>{});
  }
}

// Another program's change between the read and the swap is taken up: the
// keys are applied to its text. One that changes it at every try is told.
TEST(FileReplace, AChangeMeanwhileIsEditedAnew) {
  for (const bool replaceable : {true, false}) {
    SCOPED_TRACE(replaceable ? "new file" : "in place");
    FakeFiles start;
    start.Put(kPath, kOld);
    start.replaceable = replaceable;
    FakeFiles counted = start;
    EXPECT_EQ(EditFile(counted, kPath, Edit), FileError::None);
    // Written in place, a line after the last look (the check just before
    // the write) is the writer's race to lose; a line that reaches the old
    // file even at the swap is found there.
    int last = static_cast<int>(counted.calls.size()) - 1;
    if (!replaceable) {
      while (counted.calls[static_cast<std::size_t>(last)] != "Look") --last;
    }
    for (int change = 0; change <= last; ++change) {
      FakeFiles files = start;
      files.change_at = {change};
      EXPECT_EQ(EditFile(files, kPath, Edit), FileError::None) << change;
      const std::string text = *files.Text(kPath);
      EXPECT_NE(text.find("Val1=1"), std::string::npos) << change;
      EXPECT_NE(text.find("appended" + std::to_string(change) + "=1"), std::string::npos) << change << text;
      EXPECT_EQ(files.Others(), std::set<std::string>{});
    }

    FakeFiles files = start;
    files.change_always = true;
    EXPECT_EQ(EditFile(files, kPath, Edit), FileError::KeptChanging);
    EXPECT_EQ(files.Text(kPath)->find("Val1=1"), std::string::npos);
    EXPECT_EQ(files.Others(), std::set<std::string>{});
  }
}

TEST(FileReplace, FilesItMustNotReplaceAreLeftAsTheyAre) {
  struct Case {
    const char* name;
    void (*make)(FakeFiles&);
    FileError error;
  };
  const Case cases[] = {
      {"marked read-only", [](FakeFiles& f) { f.read_only = true; }, FileError::NoPermission},
      {"not the user's to write", [](FakeFiles& f) { f.writable = false; }, FileError::NoPermission},
      {"no plain file", [](FakeFiles& f) { f.plain = false; }, FileError::NotAFile},
      {"larger than a settings file can be", [](FakeFiles& f) { f.files[kPath].claimed_size = kLargestProfile + 1; },
       FileError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    files.Put(kPath, kOld);
    c.make(files);
    const std::string before = *files.Text(kPath);
    EXPECT_EQ(EditFile(files, kPath, Edit), c.error);
    EXPECT_TRUE(files.Text(kPath) == before);
    EXPECT_EQ(files.Others(), std::set<std::string>{});
  }
}

TEST(FileReplace, AMissingFileReadsAsNoSettingsAndOtherFailuresAsThemselves) {
  struct Case {
    const char* name;
    bool there;
    int fail_at;  // the read fails, or -1
    FileError error;
    std::string bytes;
  };
  const Case cases[] = {
      {"a file", true, -1, FileError::None, kOld},
      {"no file yet", false, -1, FileError::None, ""},
      {"a failing read", true, 0, FileError::Other, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    if (c.there) files.Put(kPath, kOld);
    files.fail_at = c.fail_at;
    std::string bytes = "left from before";
    EXPECT_EQ(ReadWhole(files, kPath, bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// Only the user's own leftovers of an earlier run go: another user's, and
// any file not of the pattern, stay.
TEST(FileReplace, LeftoversOfEarlierRunsAreRemoved) {
  FakeFiles files;
  files.Put(kPath, kOld);
  const std::string folder = "/opt/nupika/";
  const std::string prefix = folder + TempPrefix("pelvo.ini");
  files.files[prefix + "00000001"] = {"half", true, 10, 90};
  files.files[prefix + "00000002"] = {"other's", false, 10, 91};
  files.files[prefix + "00000003"] = {"this run's", true, 60, 92};
  files.files[folder + "pelvo.ini.bak"] = {"mine", true, 10, 93};
  EXPECT_EQ(EditFile(files, kPath, Edit), FileError::None);
  EXPECT_EQ(files.Others(),
            (std::set<std::string>{prefix + "00000002", prefix + "00000003", folder + "pelvo.ini.bak"}));
}

}  // namespace
}  // namespace nupika
