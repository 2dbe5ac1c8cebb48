/*
 * Checks which file holds the settings, which one they are read from and which folder a first
 * store has to make. Each test describes a machine in a FakeRuntime through its program folder,
 * path owners, file texts and the user's config facts, then looks at what LocateSettings, the read
 * and store functions or the usage text make of it. Two places compete: pelvo.ini beside the
 * program and a copy in the user's config folder. Until that copy exists, reading falls back to
 * the file beside the program, and the first successful store creates the copy.
 */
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

constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kUser = 1000;
constexpr char kPackage[] = "/usr/libexec/xscreensaver";
constexpr char kBeside[] = "/usr/libexec/xscreensaver/pelvo.ini";
constexpr char kCopy[] = "/home/u/.config/nupika/pelvo.ini";
constexpr char kRootCopy[] = "/root/.config/nupika/pelvo.ini";

// Facts for a path that exists. The second argument says where the path's links lead, and callers
// with no link to model leave it out.
PathFacts Owned(std::uint32_t owner, std::string reached = "") {
  PathFacts facts;
  facts.exists = true;
  facts.owner = owner;
  facts.reached = std::move(reached);
  return facts;
}

// For an ordinary user, owning either the program's folder or the pelvo.ini in it is enough:
// /srv/shared is root's, but a file there owned by 1000 is still used. For root, ownership alone
// proves nothing, since system folders are root's too, so the folder must also lie in root's home:
// /root/.local/lib/nupika qualifies, /usr/local/lib/nupika does not.
TEST(SettingsLocation, BesideTheProgramOnlyWhereItsFolderOrThatFileIsTheUsersOwn) {
  struct Case {
    const char* name;
    const char* folder;  // the program's
    std::uint32_t folder_owner;
    std::optional<std::uint32_t> file_owner;  // of the pelvo.ini beside it; none: no file
    // With no facts at all, the file beside the program is used whoever owns the folder.
    std::optional<UserConfigFacts> user;
    SettingsLocation expected;  // "*" in `file`: the file beside the program
  };
  // The fields are XDG_CONFIG_HOME, HOME and the user's id, in that order. The first two count
  // only as absolute paths, and trailing slashes are dropped: "/srv/conf//" gives
  // /srv/conf/nupika.
  const UserConfigFacts user{std::nullopt, "/home/u", kUser};
  const UserConfigFacts root{std::nullopt, "/root", kRoot};
  // clang-format off
  const Case cases[] = {
      {"the user's own build in their home", "/home/u/src/build", kUser, std::nullopt, user, {"*", "*", ""}},
      {"the user's own build elsewhere", "/work/u/build", kUser, kUser, user, {"*", "*", ""}},
      {"the package folder as a user", kPackage, kRoot, std::nullopt, user,
       {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"the package folder as root", kPackage, kRoot, std::nullopt, root,
       {kRootCopy, kBeside, "/root/.config/nupika"}},
      {"root's own file beside the package", kPackage, kRoot, kRoot, root,
       {kRootCopy, kBeside, "/root/.config/nupika"}},
      {"an unreadable starting file (root's 0600)", kPackage, kRoot, kRoot, user,
       {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"cmake --install into /usr/local, as root", "/usr/local/lib/nupika", kRoot, std::nullopt, root,
       {kRootCopy, "/usr/local/lib/nupika/pelvo.ini", "/root/.config/nupika"}},
      {"cmake --install into /usr/local, as a user", "/usr/local/lib/nupika", kRoot, kRoot, user,
       {kCopy, "/usr/local/lib/nupika/pelvo.ini", "/home/u/.config/nupika"}},
      {"cmake --install into the user's ~/.local", "/home/u/.local/lib/nupika", kUser, std::nullopt, user,
       {"*", "*", ""}},
      {"cmake --install into root's ~/.local, as root", "/root/.local/lib/nupika", kRoot, std::nullopt, root,
       {"*", "*", ""}},
      {"the user's own file in a folder that is not", "/srv/shared", kRoot, kUser, user, {"*", "*", ""}},
      {"another user's folder", "/home/v/build", 1001, 1001, user, {kCopy, "*", "/home/u/.config/nupika"}},
      {"root with HOME=/ owns no folder by it", kPackage, kRoot, std::nullopt, UserConfigFacts{std::nullopt, "/", kRoot},
       {"/.config/nupika/pelvo.ini", kBeside, "/.config/nupika"}},
      {"no HOME, the package folder", kPackage, kRoot, std::nullopt, UserConfigFacts{std::nullopt, std::nullopt, kUser},
       {"", kBeside, ""}},
      {"no HOME, root and the package folder", kPackage, kRoot, std::nullopt,
       UserConfigFacts{std::nullopt, std::nullopt, kRoot}, {"", kBeside, ""}},
      {"no HOME, the user's own build", "/work/u/build", kUser, std::nullopt,
       UserConfigFacts{std::nullopt, std::nullopt, kUser}, {"*", "*", ""}},
      {"a relative HOME is none", kPackage, kRoot, std::nullopt, UserConfigFacts{std::nullopt, "u", kUser},
       {"", kBeside, ""}},
      {"a system that keeps copies itself", kPackage, kRoot, std::nullopt, std::nullopt, {"*", "*", ""}},
      {"XDG_CONFIG_HOME wins", kPackage, kRoot, std::nullopt, UserConfigFacts{"/srv/conf//", "/home/u", kUser},
       {"/srv/conf/nupika/pelvo.ini", kBeside, "/srv/conf/nupika"}},
      {"a relative XDG_CONFIG_HOME is ignored", kPackage, kRoot, std::nullopt, UserConfigFacts{"conf", "/home/u", kUser},
       {kCopy, kBeside, "/home/u/.config/nupika"}},
      {"an empty XDG_CONFIG_HOME is ignored", kPackage, kRoot, std::nullopt, UserConfigFacts{"", "/home/u/", kUser},
       {kCopy, kBeside, "/home/u/.config/nupika"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A fresh runtime for each row, so that no owner, text or read error carries over into the
    // next.
    FakeRuntime rt;
    rt.program_folder = c.folder;
    rt.user_config = c.user;
    rt.paths[c.folder] = Owned(c.folder_owner);
    const std::string beside = std::string(c.folder) + "/pelvo.ini";
    // A file needs both entries: the owner decides the location, the text is what a read would
    // find.
    if (c.file_owner) {
      rt.paths[beside] = Owned(*c.file_owner);
      rt.texts[beside] = "[time]\r\nVal1=1\r\n";
    }
    // The read error is tied to the row by the start of its name, so that row must go on beginning
    // with "an unreadable".
    if (std::string(c.name).starts_with("an unreadable")) rt.read_errors[beside] = FileError::NoPermission;
    rt.paths["/home/u"] = Owned(kUser);
    rt.paths["/root"] = Owned(kRoot);
    // For the folder /work/u/build, "*" becomes /work/u/build/pelvo.ini; other paths are compared
    // as written.
    const auto expect = [&](const std::string& path) { return path == "*" ? beside : path; };
    const SettingsLocation got = LocateSettings(rt);
    EXPECT_EQ(got.file, expect(c.expected.file)) << c.name;
    EXPECT_EQ(got.read_from, expect(c.expected.read_from)) << c.name;
    EXPECT_EQ(got.make_folder, c.expected.make_folder) << c.name;
  }
}

// The home is compared by the place its links reach, not by its spelling. /srv/r/build does not
// begin with /home/r, yet it counts as inside because /home/r leads to /srv/r.
TEST(SettingsLocation, RootsHomeCountsWhereItsLinksLead) {
  FakeRuntime rt;
  rt.program_folder = "/srv/r/build";
  rt.user_config = UserConfigFacts{std::nullopt, "/home/r", kRoot};
  rt.paths["/home/r"] = Owned(kRoot, "/srv/r");
  rt.paths["/srv/r/build"] = Owned(kRoot);
  EXPECT_EQ(LocateSettings(rt).file, "/srv/r/build/pelvo.ini");
  // A folder merely named like the home is not in it.
  rt.program_folder = "/srv/rx/build";
  // /srv/rx/build starts with the same characters as /srv/r, but the next one is "x" and not a
  // slash, so ownership by root is not enough and the copy under /home/r is chosen.
  rt.paths["/srv/rx/build"] = Owned(kRoot);
  EXPECT_EQ(LocateSettings(rt).file, "/home/r/.config/nupika/pelvo.ini");
}

// A system install: the program's folder is root's, the user has a home.
FakeRuntime SystemInstall() {
  // Neither settings file has a text yet; tests that need one add it to their own runtime.
  FakeRuntime rt;
  rt.program_folder = kPackage;
  rt.paths[kPackage] = Owned(kRoot);
  rt.paths["/home/u"] = Owned(kUser);
  rt.user_config = UserConfigFacts{std::nullopt, "/home/u", kUser};
  return rt;
}

TEST(SettingsLocation, TheFirstStoreStartsFromTheFileBesideTheProgram) {
  FakeRuntime rt = SystemInstall();
  rt.texts[kBeside] = "; the site's defaults\r\n[time]\r\nVal1=1\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n";
  EXPECT_EQ(ReadOption(rt, 1), 1);
  EXPECT_EQ(ReadOption(rt, 3), 1);

  ASSERT_EQ(WriteSettings(rt, {{&OptionKey(1), "0"}}), FileError::None);
  EXPECT_EQ(rt.made_folders, std::vector<std::string>{"/home/u/.config/nupika"});
  // The whole text is compared to show that the store carries over the starting file and changes
  // only Val1: the comment line, Val3, the unrelated section and the CRLF line ends all survive.
  EXPECT_EQ(rt.texts[kCopy], "; the site's defaults\r\n[time]\r\nVal1=0\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n");
  EXPECT_EQ(rt.texts[kBeside], "; the site's defaults\r\n[time]\r\nVal1=1\r\nVal3=1\r\n[extra]\r\nkept=yes\r\n");
  // From now on the copy is the settings file, read and written alike.
  EXPECT_EQ(ReadOption(rt, 1), 0);
  ASSERT_EQ(WriteSettings(rt, {{&OptionKey(3), "0"}}), FileError::None);
  EXPECT_EQ(rt.made_folders.size(), 1u) << "the folder made again";
  // Val1 shows which file the second store began from: the copy has 0, while the file beside the
  // program still has 1.
  EXPECT_EQ(rt.Key(kCopy, "time", "Val1"), "0");
  EXPECT_EQ(rt.Key(kCopy, "time", "Val3"), "0");
}

TEST(SettingsLocation, AStartingFileTheUserMayNotReadIsNoObstacle) {
  const FileError refusals[] = {FileError::NoPermission, FileError::TooLarge, FileError::NotAFile, FileError::Other};
  for (const FileError refusal : refusals) {
    FakeRuntime rt = SystemInstall();
    rt.texts[kBeside] = "[time]\r\nVal1=1\r\nVal7=1\r\n";
    rt.read_errors[kBeside] = refusal;
    ASSERT_EQ(WriteSettings(rt, {{&OptionKey(2), "1"}}), FileError::None);
    // Neither Val1 nor Val7 is carried over, because the text could not be read. The store still
    // succeeds, with just the key it was given.
    EXPECT_EQ(rt.texts[kCopy], "[time]\r\nVal2=1\r\n") << "started afresh";
    EXPECT_EQ(rt.texts[kBeside], "[time]\r\nVal1=1\r\nVal7=1\r\n");
  }
}

TEST(SettingsLocation, AFolderThatCannotBeMadeFailsTheStoreAndWritesNothing) {
  FakeRuntime rt = SystemInstall();
  rt.make_folder_error = FileError::NoPermission;
  // The folder is made before the file is written, so its error becomes the store's result and no
  // replacement is attempted.
  EXPECT_EQ(WriteSettings(rt, {{&OptionKey(1), "1"}}), FileError::NoPermission);
  EXPECT_TRUE(rt.replacements.empty());
}

// The store names the folder on the way that could not be made: ~/.config
// a plain file, say.
TEST(SettingsLocation, TheFailureNamesTheFolderThatCannotBeMade) {
  // Accepts the home and its parent and refuses anything else, so /home/u/.config is the topmost
  // folder that fails. The store must name that one, not the deeper /home/u/.config/nupika it set
  // out to make.
  struct ConfigIsAFile : FakeRuntime {
    FileError MakeFolders(const std::string& folder) override {
      if (folder == "/home/u" || folder == "/home") return FileError::None;
      return FileError::NotAFile;
    }
  } rt;
  // Assigns only the FakeRuntime part, so the prepared facts are taken over while rt keeps its own
  // MakeFolders.
  static_cast<FakeRuntime&>(rt) = SystemInstall();
  const StoreResult got = StoreSettings(rt, {{&OptionKey(1), "1"}});
  EXPECT_EQ(got.error, FileError::NotAFile);
  EXPECT_EQ(got.at, StoreResult::At::Folder);
  EXPECT_EQ(got.path, "/home/u/.config");
  EXPECT_TRUE(rt.replacements.empty());
}

TEST(SettingsLocation, WithNoHomeNothingIsStoredAnywhere) {
  FakeRuntime rt = SystemInstall();
  // Replaces the home SystemInstall set: with neither variable there is no place for a copy,
  // though reading goes on.
  rt.user_config = UserConfigFacts{std::nullopt, std::nullopt, kUser};
  rt.texts[kBeside] = "[time]\r\nVal1=1\r\n";
  EXPECT_EQ(ReadOption(rt, 1), 1) << "still read from beside the program";
  const StoreResult got = StoreSettings(rt, {{&OptionKey(1), "0"}});
  // The store gives up before touching anything, so neither a folder nor a file is recorded below.
  EXPECT_EQ(got.error, FileError::NoHome);
  EXPECT_TRUE(rt.replacements.empty());
  EXPECT_TRUE(rt.made_folders.empty());
  const std::string usage = UsageText(rt);
  EXPECT_NE(usage.find(std::string("Settings: none to store in (no home folder); read from ") + kBeside),
            std::string::npos)
      << usage;
}

TEST(SettingsLocation, UsageNamesTheFileAndWhereItIsReadFromUntilThen) {
  FakeRuntime rt = SystemInstall();
  const std::string before = UsageText(rt);
  EXPECT_NE(before.find(std::string("Settings: ") + kCopy), std::string::npos) << before;
  EXPECT_NE(before.find(std::string("read from ") + kBeside), std::string::npos) << before;
  // An entry for the copy is all it takes to end the fallback: usage then stops naming the file
  // beside the program, which it named before even though that file had no text here.
  rt.texts[kCopy] = "";
  const std::string after = UsageText(rt);
  EXPECT_NE(after.find(std::string("Settings: ") + kCopy), std::string::npos) << after;
  EXPECT_EQ(after.find(kBeside), std::string::npos) << after;
}

}  // namespace
}  // namespace nupika
