#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_runtime.h"
#include "main_procedure.h"
#include "settings.h"
#include "settings_location.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

constexpr char kBeside[] = "/usr/lib/nupika/pelvo.ini";
constexpr char kCopy[] = "/home/u/.config/nupika/pelvo.ini";

TEST(SettingsLocation, FollowsWhoMayWriteTheProgramsFolderAndTheEnvironment) {
  struct Case {
    const char* name;
    bool folder_writable;
    bool file_writable;  // the file beside the program, in that folder
    std::optional<UserConfigFacts> user;
    bool copy_exists;
    SettingsLocation expected;
  };
  const UserConfigFacts home{std::nullopt, "/home/u"};
  const Case cases[] = {
      {"a folder of the user's own", true, false, home, true, {kBeside, kBeside, ""}},
      {"a file of the user's own in a folder that is not", false, true, home, false, {kBeside, kBeside, ""}},
      {"a system that keeps copies itself", false, false, std::nullopt, false, {kBeside, kBeside, ""}},
      {"first store makes the copy", false, false, home, false, {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"the copy, once it is there", false, false, home, true, {kCopy, kCopy, ""}},
      {"XDG_CONFIG_HOME wins", false, false, UserConfigFacts{"/srv/conf//", "/home/u"}, false,
       {"/srv/conf/nupika/pelvo.ini", kBeside, "/srv/conf/nupika"}},
      {"a relative XDG_CONFIG_HOME is ignored", false, false, UserConfigFacts{"conf", "/home/u"}, false,
       {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"an empty XDG_CONFIG_HOME is ignored", false, false, UserConfigFacts{"", "/home/u/"}, false,
       {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"HOME the root folder", false, false, UserConfigFacts{std::nullopt, "/"}, false,
       {"/.config/nupika/pelvo.ini", kBeside, "/.config/nupika"}},
      {"no home at all", false, false, UserConfigFacts{std::nullopt, std::nullopt}, false, {kBeside, kBeside, ""}},
      {"a relative HOME", false, false, UserConfigFacts{std::nullopt, "u"}, false, {kBeside, kBeside, ""}},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    rt.program_folder = "/usr/lib/nupika";
    rt.user_config = c.user;
    if (!c.folder_writable) rt.read_only_folders = {"/usr/lib/nupika/"};
    if (c.file_writable) rt.writable_files = {kBeside};
    if (c.copy_exists) rt.texts[c.expected.file] = "";
    const SettingsLocation got = LocateSettings(rt);
    EXPECT_EQ(got.file, c.expected.file) << c.name;
    EXPECT_EQ(got.read_from, c.expected.read_from) << c.name;
    EXPECT_EQ(got.make_folder, c.expected.make_folder) << c.name;
  }
}

// A system install: the program's folder is root's, the user has a home.
FakeRuntime SystemInstall() {
  FakeRuntime rt;
  rt.program_folder = "/usr/lib/nupika";
  rt.read_only_folders = {"/usr/lib/nupika/"};
  rt.user_config = UserConfigFacts{std::nullopt, "/home/u"};
  return rt;
}

TEST(SettingsLocation, TheFirstStoreStartsFromTheFileBesideTheProgram) {
  FakeRuntime rt = SystemInstall();
  rt.texts[kBeside] = "; the site's defaults\r\n[time]\r\nVal1=1\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n";
  EXPECT_EQ(ReadOption(rt, 1), 1);
  EXPECT_EQ(ReadOption(rt, 3), 1);

  ASSERT_EQ(WriteSettings(rt, {{&OptionKey(1), "0"}}), FileError::None);
  EXPECT_EQ(rt.made_folders, std::vector<std::string>{"/home/u/.config/nupika"});
  EXPECT_EQ(rt.texts[kCopy], "; the site's defaults\r\n[time]\r\nVal1=0\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n");
  EXPECT_EQ(rt.texts[kBeside], "; the site's defaults\r\n[time]\r\nVal1=1\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n");
  // From now on the copy is the settings file, read and written alike.
  EXPECT_EQ(ReadOption(rt, 1), 0);
  ASSERT_EQ(WriteSettings(rt, {{&OptionKey(3), "0"}}), FileError::None);
  EXPECT_EQ(rt.made_folders.size(), 1u) << "the folder made again";
  EXPECT_EQ(rt.Key(kCopy, "time", "Val1"), "0");
  EXPECT_EQ(rt.Key(kCopy, "time", "Val3"), "0");
}

TEST(SettingsLocation, AFolderThatCannotBeMadeFailsTheStoreAndWritesNothing) {
  FakeRuntime rt = SystemInstall();
  rt.make_folder_error = FileError::NoPermission;
  EXPECT_EQ(WriteSettings(rt, {{&OptionKey(1), "1"}}), FileError::NoPermission);
  EXPECT_TRUE(rt.replacements.empty());
}

TEST(SettingsLocation, UsageNamesTheFileAndWhereItIsReadFromUntilThen) {
  FakeRuntime rt = SystemInstall();
  const std::string before = UsageText(rt);
  EXPECT_NE(before.find(std::string("Settings: ") + kCopy), std::string::npos) << before;
  EXPECT_NE(before.find(std::string("read from ") + kBeside), std::string::npos) << before;
  rt.texts[kCopy] = "";
  const std::string after = UsageText(rt);
  EXPECT_NE(after.find(std::string("Settings: ") + kCopy), std::string::npos) << after;
  EXPECT_EQ(after.find(kBeside), std::string::npos) << after;
}

}  // namespace
}  // namespace nupika
