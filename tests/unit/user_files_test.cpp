#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_files.h"
#include "user_files.h"

namespace nupika::posix {
namespace {

using testing::TempFolder;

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
  EXPECT_EQ(ModeOf(temp.Path()), 0755u) << "a folder already there was changed";
  // Made already: nothing to do, and no error.
  EXPECT_EQ(MakeFolders(config + "/nupika"), FileError::None);
  EXPECT_TRUE(PathExists(config + "/nupika"));
}

TEST(UserFiles, AFileInTheWayOfAFolderIsNoFolder) {
  TempFolder temp;
  std::ofstream(temp.File("config")) << "x";
  EXPECT_EQ(MakeFolders(temp.File("config") + "/nupika"), FileError::NotAFile);
  EXPECT_EQ(MakeFolders(temp.File("config")), FileError::NotAFile);
}

TEST(UserFiles, ADanglingLinkStandsThere) {
  TempFolder temp;
  ASSERT_EQ(::symlink("nowhere", temp.File("pelvo.ini").c_str()), 0);
  EXPECT_TRUE(PathExists(temp.File("pelvo.ini")));
  EXPECT_FALSE(PathExists(temp.File("other.ini")));
}

}  // namespace
}  // namespace nupika::posix
