// Which links the settings file is reached through: the rule on a made-up
// file system, then the Linux backend on the real one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "link_rule.h"
#include "linux_settings.h"
#include "temp_files.h"

namespace nupika {
namespace {

namespace fs = std::filesystem;
using Kind = NameFacts::Kind;
using Outcome = LinkWalk::Outcome;

// Three distinct owners, so a case can tell whether a link passed for being the user's, for being
// the folder owner's, or not at all.
constexpr std::uint32_t kUser = 1000, kFolderOwner = 0, kStranger = 65534;

// A file system made of two maps: what stands at each path, and who owns each folder. The lookup
// it hands out captures `this`, so the object must outlive every walk that uses it.
struct FakeNames {
  std::map<std::string, NameFacts> names;
  std::map<std::string, std::uint32_t> folders{{"/shared", kFolderOwner}, {"/home/me", kUser}, {"/etc", 0}};
  LinkLookup Lookup() const {
    return {[this](const std::string& path) {
              const auto at = names.find(path);
              // A path not in the map yields default facts, which is how the cases express a name
              // with nothing there.
              return at == names.end() ? NameFacts{} : at->second;
            },
            [this](const std::string& folder, std::uint32_t& owner) {
              const auto at = folders.find(folder);
              // An unlisted folder, such as /tmp in the cases, has no known owner, and `owner` is
              // left untouched.
              if (at == folders.end()) return false;
              owner = at->second;
              return true;
            }};
  }
};

TEST(LinkRule, FollowsOnlyTheUsersAndTheFolderOwnersLinks) {
  struct Case {
    const char* name;
    std::map<std::string, NameFacts> names;
    Outcome outcome;
    // Where the walk should stop: the file reached, or the link refused. Null leaves it unchecked,
    // as for two links round each other, where either could be named.
    const char* path;
  };
  const NameFacts file{Kind::Other, kUser, ""};
  // clang-format off
  const Case cases[] = {
      {"no link: the file itself", {{"/shared/pelvo.ini", file}}, Outcome::Reached, "/shared/pelvo.ini"},
      {"nothing there yet", {}, Outcome::Reached, "/shared/pelvo.ini"},
      {"the user's own link",
       {{"/shared/pelvo.ini", {Kind::Link, kUser, "/home/me/saver.ini"}}, {"/home/me/saver.ini", file}},
       Outcome::Reached, "/home/me/saver.ini"},
      {"a link of the folder's owner, relative",
       {{"/shared/pelvo.ini", {Kind::Link, kFolderOwner, "defaults.ini"}}, {"/shared/defaults.ini", file}},
       Outcome::Reached, "/shared/defaults.ini"},
      {"a link of someone else", {{"/shared/pelvo.ini", {Kind::Link, kStranger, "/home/me/private.txt"}}},
       Outcome::Foreign, "/shared/pelvo.ini"},
      {"the user's link to someone else's link",
       {{"/shared/pelvo.ini", {Kind::Link, kUser, "/tmp/x"}}, {"/tmp/x", {Kind::Link, kStranger, "/etc/passwd"}}},
       Outcome::Foreign, "/tmp/x"},
      {"a dangling link of the user's: the file it names, not there yet",
       {{"/shared/pelvo.ini", {Kind::Link, kUser, "/home/me/new.ini"}}}, Outcome::Reached, "/home/me/new.ini"},
      {"a link to itself", {{"/shared/pelvo.ini", {Kind::Link, kUser, "pelvo.ini"}}}, Outcome::Loop,
       "/shared/pelvo.ini"},
      {"two links round each other",
       {{"/shared/pelvo.ini", {Kind::Link, kUser, "/home/me/a"}}, {"/home/me/a", {Kind::Link, kUser, "/shared/pelvo.ini"}}},
       Outcome::Loop, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNames names;
    names.names = c.names;
    const LinkWalk walk = FollowLinks("/shared/pelvo.ini", kUser, names.Lookup());
    EXPECT_EQ(walk.outcome, c.outcome);
    if (c.path) {
      EXPECT_EQ(walk.path, c.path);
    }
  }
}

TEST(LinkRule, AChainUpToTheKernelsLimitIsFollowed) {
  // Tries both sides of the limit: exactly kMostLinks links must reach the file, and one more must
  // count as a loop although the chain does end.
  for (const int links : {kMostLinks, kMostLinks + 1}) {
    FakeNames names;
    for (int i = 0; i < links; ++i) {
      // Each target is a bare number, resolved in the link's own folder. With three links, 0 leads
      // to 1, 1 to 2 and 2 to 3, and 3 is the plain file set below.
      names.names["/home/me/" + std::to_string(i)] = {Kind::Link, kUser, std::to_string(i + 1)};
    }
    names.names["/home/me/" + std::to_string(links)] = {Kind::Other, kUser, ""};
    EXPECT_EQ(FollowLinks("/home/me/0", kUser, names.Lookup()).outcome,
              links == kMostLinks ? Outcome::Reached : Outcome::Loop)
        << links;
  }
}

// The backend: a link made by someone else reads as no settings and is
// never written through; the user's own still works both ways.
TEST(LinkRule, TheLinuxFilesKeepToIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  testing::TempFolder folder;
  testing::TempFolder elsewhere;
  const std::string path = folder.File("pelvo.ini");
  const std::string victim = elsewhere.File("private.txt");
  testing::Put(victim, "secret\n");
  ::chmod(folder.Path().c_str(), 0777);
  // Root is now both the folder's owner and the user running the test, so a link owned by 65534
  // belongs to neither.
  ASSERT_EQ(::chown(folder.Path().c_str(), 0, 0), 0);

  fs::create_symlink(victim, path);
  // lchown changes the link itself; chown would follow it and give away the victim file instead.
  ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
  // The victim really holds the key, so the empty read below comes from the refused link and not
  // from a missing key.
  testing::Put(victim, "[time]\nVal1=1\n");
  EXPECT_EQ(testing::ReadKey("time", "Val1", path), std::nullopt);
  EXPECT_EQ(testing::StoreKey("time", "Val1", "1", path), FileError::ForeignLink);
  EXPECT_EQ(testing::ReplaceFile(path, "[time]\r\nVal1=0\r\n"), FileError::ForeignLink);
  // Read directly, past the link, to show that neither refused write reached the target.
  EXPECT_EQ(*testing::Get(victim), "[time]\nVal1=1\n");
  EXPECT_TRUE(fs::is_symlink(path));

  ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0);  // now the user's own
  EXPECT_EQ(testing::ReadKey("time", "Val1", path), "1");
  EXPECT_EQ(testing::ReplaceFile(path, "[time]\r\nVal1=0\r\n"), FileError::None);
  EXPECT_EQ(*testing::Get(victim), "[time]\r\nVal1=0\r\n");
  // The write went to the file behind the link; replacing the name itself would have left a plain
  // file here and the victim unchanged.
  EXPECT_TRUE(fs::is_symlink(path));
}

}  // namespace
}  // namespace nupika
