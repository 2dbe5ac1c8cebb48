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
  // clang-format off
  const Case cases[] = {
      {"time", "Val3", "1"},
      {"time", "Val4", std::string(254, '7')},
      {"time", "Val5", ""},
      {"time", "Val6", ""},
      {"Window", "Val3", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ReadSetting(rt, c.section, c.key), c.value) << c.section << " " << c.key;
  FakeRuntime no_file;
  EXPECT_EQ(ReadSetting(no_file, "time", "Val3"), "");
}

// A value as a profile function leaves it in the settings' buffer: up to
// its first NUL, and no more than 254 characters, counted as the system
// counts them (bytes on Linux, UTF-16 characters on Windows).
TEST(Settings, AValueIsWhatTheBufferHolds) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two in UTF-16
  const auto times = [](const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
  };
  struct Case {
    const char* name;
    std::string value;
    TextUnit unit;
    std::string read;
  };
  const Case cases[] = {
      {"up to the first NUL", std::string("12") + '\0' + "34", TextUnit::Byte, "12"},
      {"254 bytes", std::string(300, '7'), TextUnit::Byte, std::string(254, '7')},
      {"254 UTF-16 characters", std::string(300, '7'), TextUnit::Utf16, std::string(254, '7')},
      {"bytes, the cut inside a character", std::string(253, 'a') + "あ", TextUnit::Byte,
       std::string(253, 'a') + "\xE3"},
      {"Japanese counted by characters", times("あ", 300), TextUnit::Utf16, times("あ", 254)},
      {"a pair that fits", std::string(252, 'a') + emoji + "b", TextUnit::Utf16, std::string(252, 'a') + emoji},
      {"a pair that does not fit is left out whole", std::string(253, 'a') + emoji, TextUnit::Utf16,
       std::string(253, 'a')},
      {"a stray byte counts as one", std::string(253, 'a') + "\xFF" + "b", TextUnit::Utf16,
       std::string(253, 'a') + "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRuntime rt;
    rt.value_unit = c.unit;
    rt.texts[kPath] = "[time]\r\nVal1=" + c.value + "\r\n";
    EXPECT_EQ(ReadSetting(rt, "time", "Val1"), c.read);
  }
}

// Where the system takes 8-bit files in a code page of its own, the whole
// file is read in it; a Unicode file, or one of ASCII alone, is not.
TEST(Settings, An8BitFileIsReadInTheSystemsCodePage) {
  struct Case {
    const char* name;
    std::string file;
    std::string read;
    bool converted;
  };
  const Case cases[] = {
      // "あ" and "ー" in Shift-JIS; the second byte of "ー" is a "[".
      {"Shift-JIS", "[time]\r\nVal1=\x82\xA0\r\nVal2=\x81[\r\n", "あ", true},
      {"UTF-8 behind its mark", "\xEF\xBB\xBF[time]\r\nVal1=あ\r\n", "あ", false},
      {"ASCII", "[time]\r\nVal1=1\r\n", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRuntime rt;
    rt.texts[kPath] = c.file;
    bool converted = false;
    rt.code_page = [&converted](std::string_view bytes) -> std::optional<std::string> {
      converted = true;
      std::string text(bytes);
      for (const auto& [from, to] : {std::pair{"\x82\xA0", "あ"}, std::pair{"\x81[", "ー"}}) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from)) text.replace(at, 2, to);
      }
      return text;
    };
    const SettingsReader settings(rt);
    EXPECT_EQ(settings.Read("time", "Val1"), c.read);
    EXPECT_EQ(converted, c.converted);
    if (c.converted) {
      EXPECT_EQ(settings.Read("time", "Val2"), "ー");
    }
  }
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
  FakeRuntime unreadable;
  unreadable.texts[kPath] = "[Window]\r\ntop1=1\r\n";
  unreadable.read_errors[kPath] = FileError::NoPermission;
  EXPECT_EQ(WriteSettings(unreadable, {{&kTop1, "5"}}), FileError::NoPermission);
  EXPECT_TRUE(unreadable.replacements.empty());
  EXPECT_EQ(unreadable.texts[kPath], "[Window]\r\ntop1=1\r\n");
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
  EXPECT_EQ(stored.substr(unicode.size(), 10), std::string("V\0a\0l\0", 6) + std::string("1\0=\0", 4));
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

// Counts how often the settings file is located: each location asks for
// the user's facts once.
class LocatingRuntime : public FakeRuntime {
 public:
  int located = 0;

  std::optional<UserConfigFacts> UserConfig() override {
    ++located;
    return FakeRuntime::UserConfig();
  }
};

TEST(Settings, EachLoadLocatesAndReadsTheFileOnceForAllItsKeys) {
  struct Case {
    const char* what;
    void (*load)(Runtime&);
  };
  const Case cases[] = {
      {"the dialog", [](Runtime& rt) { Nup(rt).Load(); }},
      {"the saver's clock", [](Runtime& rt) { ReadClockOptions(rt); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatingRuntime rt;
    rt.program_folder = "/opt/nupika";
    rt.SetKey(kPath, "time", "Val1", "1");
    c.load(rt);
    EXPECT_EQ(rt.located, 1);
    EXPECT_EQ(rt.reads, std::vector<std::string>{kPath});
    // A load afterwards locates and reads afresh: a store may have made the
    // user's copy.
    c.load(rt);
    EXPECT_EQ(rt.located, 2);
    EXPECT_EQ(rt.reads.size(), 2u);
  }
}

}  // namespace
}  // namespace nupika
