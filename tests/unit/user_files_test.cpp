/*
 * Checks, on real files, folders and links, how folders are made and paths are looked at. Each
 * test builds what it needs in its own TempFolder, which is removed when the test ends, so no test
 * depends on another. Results are compared with what the system itself reports through stat,
 * geteuid and realpath.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "temp_files.h"
#include "user_files.h"

namespace nupika::posix {
namespace {

using testing::TempFolder;

// The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits, so a
// plain 0700 can be compared.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(UserFiles, MakeFoldersMakesWhatIsMissingForTheUserAloneAndLeavesTheRest) {
  TempFolder temp;
  ::chmod(temp.Path().c_str(), 0755);
  const std::string config = temp.File(".config");
  ASSERT_EQ(MakeFolders(config + "/nupika"), FileError::None);
  EXPECT_EQ(ModeOf(config), 0700u);
  EXPECT_EQ(ModeOf(config + "/nupika"), 0700u);
  // mkdtemp makes the folder 0700, so only the 0755 set above lets this tell an untouched folder
  // from one narrowed to 0700.
  EXPECT_EQ(ModeOf(temp.Path()), 0755u) << "a folder already there was changed";
  // Made already: nothing to do, and no error.
  EXPECT_EQ(MakeFolders(config + "/nupika"), FileError::None);
  EXPECT_TRUE(PathExists(config + "/nupika"));
}

TEST(UserFiles, AFileInTheWayOfAFolderIsNoFolder) {
  TempFolder temp;
  std::ofstream(temp.File("config")) << "x";
  // The file stands first in the middle of the path, then at its end; both give the same error.
  EXPECT_EQ(MakeFolders(temp.File("config") + "/nupika"), FileError::NotAFile);
  EXPECT_EQ(MakeFolders(temp.File("config")), FileError::NotAFile);
}

TEST(UserFiles, ADanglingLinkStandsThere) {
  TempFolder temp;
  // The link's target does not exist, so a check that followed the link would answer false here.
  ASSERT_EQ(::symlink("nowhere", temp.File("pelvo.ini").c_str()), 0);
  EXPECT_TRUE(PathExists(temp.File("pelvo.ini")));
  EXPECT_FALSE(PathExists(temp.File("other.ini")));
}

TEST(UserFiles, LookAtPathTellsWhereTheLinksLeadAndWhatIsThere) {
  TempFolder temp;
  ::mkdir(temp.File("ro").c_str(), 0555);
  std::ofstream(temp.File("file")) << "12345";
  ASSERT_EQ(::symlink(temp.File("file").c_str(), temp.File("to file").c_str()), 0);
  ASSERT_EQ(::symlink("ro/pelvo.ini", temp.File("into ro").c_str()), 0);
  ASSERT_EQ(::symlink("into ro", temp.File("two hops").c_str()), 0);

  const PathFacts file = LookAtPath(temp.File("to file"));
  EXPECT_TRUE(file.exists && file.plain);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.owner, ::geteuid());
  // The temporary folder may itself lie behind a link, so the expected path is resolved too.
  // realpath allocates the result, hence the free.
  char* real = ::realpath(temp.File("file").c_str(), nullptr);
  EXPECT_EQ(file.reached, real);
  std::free(real);
  // Leading nowhere yet: the name the links end at, relative ones from
  // their own folder.
  const PathFacts dangling = LookAtPath(temp.File("two hops"));
  EXPECT_FALSE(dangling.exists);
  // "two hops" leads to "into ro", and that to "ro/pelvo.ini", which was never made.
  EXPECT_EQ(dangling.reached, temp.File("ro/pelvo.ini"));
  const PathFacts folder = LookAtPath(temp.File("ro") + "/");
  EXPECT_TRUE(folder.exists && !folder.plain);
  EXPECT_FALSE(LookAtPath(temp.File("none")).exists);
  ::chmod(temp.File("ro").c_str(), 0755);
}

}  // namespace
}  // namespace nupika::posix
