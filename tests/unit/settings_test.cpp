#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "fake_runtime.h"
#include "nup.h"
#include "profile_text.h"
#include "settings.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

constexpr char kPath[] = "/opt/nupika/pelvo.ini";

TEST(Settings, AppFolderEndsInOneSeparator) {
  struct Case {
    std::string program_folder;
    char separator;
    std::string folder;
  };
  const Case cases[] = {
      {"/opt/nupika", '/', "/opt/nupika/"},
      {"/opt/nupika/", '/', "/opt/nupika/"},
      {"/", '/', "/"},
      {"/home/太郎/my saver", '/', "/home/太郎/my saver/"},
      {"C:\\", '\\', "C:\\"},
      {"C:\\Program Files\\Nupika", '\\', "C:\\Program Files\\Nupika\\"},
      {"C:\\Users\\山田 花子\\Saver\\", '\\', "C:\\Users\\山田 花子\\Saver\\"},
      // Only the system's own separator counts.
      {"C:\\Tools/", '\\', "C:\\Tools/\\"},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    rt.program_folder = c.program_folder;
    rt.separator = c.separator;
    EXPECT_EQ(AppFolder(rt), c.folder) << c.program_folder;
    EXPECT_EQ(SettingsPath(rt), c.folder + "pelvo.ini") << c.program_folder;
  }
}

// A key reads from the file beside the program; one that is not there, in
// a file that is not there, or only in another file, reads as empty, and a
// value longer than the dialog's 255-character buffer holds is cut to it.
TEST(Settings, ReadSettingReadsTheFileBesideTheProgram) {
  FakeRuntime rt;
  rt.SetKey(kPath, "time", "Val3", "1");
  rt.SetKey(kPath, "time", "Val4", std::string(300, '7'));
  rt.SetKey("/opt/other/pelvo.ini", "time", "Val5", "1");
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"time", "Val3", "1"},
      {"time", "Val4", std::string(254, '7')},
      {"time", "Val5", ""},
      {"time", "Val6", ""},
      {"Window", "Val3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSetting(rt, c.section, c.key), c.value) << c.section << " " << c.key;
  FakeRuntime no_file;
  EXPECT_EQ(ReadSetting(no_file, "time", "Val3"), "");
}

// Answers every read with `answer`, as a backend that ignores the buffer's
// size might.
class AnsweringRuntime : public FakeRuntime {
 public:
  std::string answer;
  std::string ReadProfileString(const std::string&, const std::string&, const std::string&, std::size_t,
                                const std::string&) override {
    return answer;
  }
};

TEST(Settings, ReadSettingKeepsWhatABufferWouldHold) {
  AnsweringRuntime rt;
  rt.answer = std::string("12\0" "34", 5);
  EXPECT_EQ(ReadSetting(rt, "time", "Val1"), "12");
  rt.answer = std::string(300, '7');
  EXPECT_EQ(ReadSetting(rt, "time", "Val1"), std::string(254, '7'));
}

// All eleven keys, each with a value of its kind.
SettingValues EveryKey() {
  SettingValues values;
  for (const SettingKey& k : kSettingKeys) values.emplace_back(&k, k.wide ? "-12345" : "1");
  return values;
}

void ExpectEveryKey(const std::string& stored) {
  for (const SettingKey& k : kSettingKeys) {
    EXPECT_EQ(profile::FindValue(stored, k.section, k.key), std::string(k.wide ? "-12345" : "1")) << k.key;
  }
}

// OK's eleven keys are one change of the file: a full disk at any point of
// the new text (so after any number of keys, written key by key) stores none
// of them, and the file stays byte for byte as it was.
TEST(Settings, WriteSettingsStoresEveryKeyOrNone) {
  const std::string old = "; the user's own\r\n[time]\r\nVal1=0\r\n[Mine]\r\nlast=the user's f\r\n";
  const SettingValues values = EveryKey();
  FakeRuntime whole;
  whole.texts[kPath] = old;
  ASSERT_EQ(WriteSettings(whole, values), FileError::None);
  const std::string stored = whole.texts[kPath];
  ExpectEveryKey(stored);
  EXPECT_EQ(stored.substr(0, 20), old.substr(0, 20));
  EXPECT_NE(stored.find("[Mine]\r\nlast=the user's f\r\n"), std::string::npos);

  for (std::size_t room = old.size(); room < stored.size(); ++room) {
    FakeRuntime rt;
    rt.texts[kPath] = old;
    rt.disk_room = room;
    EXPECT_EQ(WriteSettings(rt, values), FileError::DiskFull) << room;
    EXPECT_EQ(rt.texts[kPath], old) << room;
    EXPECT_EQ(rt.replacements.size(), 1u) << "one replacement, never a key at a time";
  }
}

TEST(Settings, WriteSettingsPassesTheReasonOnAndChangesNothing) {
  const FileError errors[] = {FileError::NoPermission, FileError::FolderGone, FileError::ForeignLink,
                              FileError::NotAFile, FileError::Other};
  for (const FileError error : errors) {
    FakeRuntime rt;
    rt.program_folder = "C:\\";
    rt.separator = '\\';
    rt.write_error = error;
    EXPECT_EQ(WriteSettings(rt, {{&kTop1, "5"}}), error);
    EXPECT_TRUE(rt.texts.empty());
    ASSERT_EQ(rt.replacements.size(), 1u);
  }
  // A file that is there but may not be read is never replaced.
  struct Unreadable : FakeRuntime {
    FileError EditWholeFile(const std::string&, const FileEdit&) override { return FileError::NoPermission; }
  } unreadable;
  EXPECT_EQ(WriteSettings(unreadable, {{&kTop1, "5"}}), FileError::NoPermission);
  EXPECT_TRUE(unreadable.replacements.empty());
}

// A UTF-16 file, which Windows reads as Unicode, stays UTF-16 with its mark,
// and every key stored reads back.
TEST(Settings, WriteSettingsKeepsAUnicodeFileUnicode) {
  const std::string unicode = std::string("\xFF\xFE[\0t\0i\0m\0e\0]\0\r\0\n\0", 18);
  FakeRuntime rt;
  rt.texts[kPath] = unicode;
  ASSERT_EQ(WriteSettings(rt, EveryKey()), FileError::None);
  const std::string stored = rt.texts[kPath];
  EXPECT_EQ(stored.substr(0, unicode.size()), unicode);
  EXPECT_EQ(stored.substr(unicode.size(), 10), std::string("V\0a\0l\0" "1\0=\0", 10));
  ExpectEveryKey(stored);
}

// Options fall back to 0, positions to the dialog's design position, for a
// missing key, text that is no number, or a number out of the type's range.
TEST(Settings, OptionsAndPositionsFromTheirKeys) {
  struct Case {
    std::optional<std::string> text;
    std::int16_t option;
    std::int32_t top;
  };
  const Case cases[] = {
      {std::nullopt, 0, kTop1.fallback},
      {"", 0, kTop1.fallback},
      {"1", 1, 1},
      {"-120", -120, -120},
      {" 2.5 ", 2, 2},
      {"abc", 0, kTop1.fallback},
      {"99999", 0, 99999},
      {"2147483648", 0, kTop1.fallback},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    if (c.text) {
      rt.SetKey(kPath, "time", "Val7", *c.text);
      rt.SetKey(kPath, "Window", "top1", *c.text);
    }
    SCOPED_TRACE(c.text.value_or("<missing>"));
    EXPECT_EQ(ReadOption(rt, 7), c.option);
    EXPECT_EQ(ReadPosition(rt, kTop1), c.top);
  }
}

// Counts how often the settings file is located (each location asks for
// the user's facts once) and where each key is read from.
class LocatingRuntime : public FakeRuntime {
 public:
  int located = 0;
  std::vector<std::string> read_from;

  std::optional<UserConfigFacts> UserConfig() override {
    ++located;
    return FakeRuntime::UserConfig();
  }
  std::string ReadProfileString(const std::string& s, const std::string& k, const std::string& f, std::size_t c,
                                const std::string& p) override {
    read_from.push_back(p);
    return FakeRuntime::ReadProfileString(s, k, f, c, p);
  }
};

TEST(Settings, EachLoadLocatesTheFileOnceForAllItsKeys) {
  struct Case {
    const char* what;
    void (*load)(Runtime&);
    std::size_t keys;
  };
  const Case cases[] = {
      {"the dialog", [](Runtime& rt) { Nup(rt).Load(); }, 11},
      {"the saver's clock", [](Runtime& rt) { ReadClockOptions(rt); }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatingRuntime rt;
    rt.program_folder = "/opt/nupika";
    c.load(rt);
    EXPECT_EQ(rt.located, 1);
    EXPECT_EQ(rt.read_from, std::vector<std::string>(c.keys, "/opt/nupika/pelvo.ini"));
    // A load afterwards locates afresh: a store may have made the user's copy.
    c.load(rt);
    EXPECT_EQ(rt.located, 2);
  }
}

}  // namespace
}  // namespace nupika
