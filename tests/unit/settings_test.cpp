#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_runtime.h"
#include "settings.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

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

// Records what the settings ask of the profile functions and answers with
// `answer`.
class AskingRuntime : public FakeRuntime {
 public:
  std::string answer;
  std::string section, key, fallback, path;
  std::size_t capacity = 0;

  std::string ReadProfileString(const std::string& s, const std::string& k, const std::string& f, std::size_t c,
                                const std::string& p) override {
    section = s, key = k, fallback = f, capacity = c, path = p;
    return answer;
  }
};

TEST(Settings, ReadSettingAsksForTheFullPathWithAnEmptyFallbackAnd255Characters) {
  AskingRuntime rt;
  rt.program_folder = "/opt/nupika";
  rt.answer = "1";
  EXPECT_EQ(ReadSetting(rt, "time", "Val3"), "1");
  EXPECT_EQ(rt.section, "time");
  EXPECT_EQ(rt.key, "Val3");
  EXPECT_EQ(rt.fallback, "");
  EXPECT_EQ(rt.capacity, 255u);
  EXPECT_EQ(rt.path, "/opt/nupika/pelvo.ini");
}

TEST(Settings, ReadSettingKeepsWhatABufferWouldHold) {
  AskingRuntime rt;
  rt.answer = std::string("12\0" "34", 5);
  EXPECT_EQ(ReadSetting(rt, "time", "Val1"), "12");
  rt.answer = std::string(300, '7');
  EXPECT_EQ(ReadSetting(rt, "time", "Val1"), std::string(254, '7'));
}

TEST(Settings, WriteSettingStoresAtTheSettingsPathAndPassesTheResultOn) {
  FakeRuntime rt;
  rt.program_folder = "C:\\";
  rt.separator = '\\';
  EXPECT_NE(WriteSetting(rt, "Window", "top1", "-120"), 0);
  EXPECT_EQ((rt.files["C:\\pelvo.ini"][{"Window", "top1"}]), "-120");
  rt.write_result = 0;
  EXPECT_EQ(WriteSetting(rt, "Window", "top1", "5"), 0);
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
      {std::nullopt, 0, kDesignTop},
      {"", 0, kDesignTop},
      {"1", 1, 1},
      {"-120", -120, -120},
      {" 2.5 ", 2, 2},
      {"abc", 0, kDesignTop},
      {"99999", 0, 99999},
      {"2147483648", 0, kDesignTop},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    auto& file = rt.files["/opt/nupika/pelvo.ini"];
    if (c.text) file[{"time", "Val7"}] = file[{"Window", "top1"}] = *c.text;
    SCOPED_TRACE(c.text.value_or("<missing>"));
    EXPECT_EQ(ReadOption(rt, 7), c.option);
    EXPECT_EQ(ReadPosition(rt, "top1", kDesignTop), c.top);
  }
}

}  // namespace
}  // namespace nupika
