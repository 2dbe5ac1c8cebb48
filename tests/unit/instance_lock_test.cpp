/*
 * Takes lock files in a temporary folder through several lock objects, each standing for one
 * running copy. A false from SecondCopy covers both a lock taken and no lock to be had, so the
 * tests ask Held as well to tell the two apart.
 */
#include <gtest/gtest.h>

#include "instance_lock.h"
#include "temp_files.h"

namespace nupika::posix {
namespace {

using testing::TempFolder;
using Make = InstanceLock::Make;

TEST(InstanceLock, OneCopyPerDisplay) {
  TempFolder temp;
  InstanceLock first(temp.Path()), second(temp.Path()), other_display(temp.Path());
  EXPECT_FALSE(first.SecondCopy(":0", Make::IfMissing));
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(second.SecondCopy(":0.1", Make::IfMissing)) << "a screen of the same display";
  EXPECT_FALSE(second.Held());
  EXPECT_FALSE(other_display.SecondCopy("wayland-1", Make::IfMissing));
  EXPECT_TRUE(other_display.Held());
}

TEST(InstanceLock, AskedBeforeADisplayOpensOnlyAFileThereIsTaken) {
  TempFolder temp;
  InstanceLock lock(temp.Path());
  EXPECT_FALSE(lock.SecondCopy(":0", Make::Never));
  EXPECT_FALSE(lock.Held());
  EXPECT_TRUE(temp.Entries().empty()) << "made a lock file";
  EXPECT_FALSE(lock.SecondCopy(":0", Make::IfMissing));
  EXPECT_TRUE(lock.Held());
  // Once its holder has gone, the file left behind is taken as it is.
  {
    // The inner scope destroys this holder, which frees the lock but leaves its file, so
    // Make::Never finds one to take below.
    InstanceLock gone(temp.Path());
    EXPECT_FALSE(gone.SecondCopy(":5", Make::IfMissing));
  }
  InstanceLock later(temp.Path());
  EXPECT_FALSE(later.SecondCopy(":5", Make::Never));
  EXPECT_TRUE(later.Held());
}

TEST(InstanceLock, NoLockToBeHadIsNoSecondCopy) {
  TempFolder temp;
  InstanceLock missing_folder(temp.File("gone"));
  EXPECT_FALSE(missing_folder.SecondCopy(":0", Make::IfMissing));
  EXPECT_FALSE(missing_folder.Held());
  // A link in the lock's place, which another user may have put there.
  ASSERT_EQ(::symlink("elsewhere", temp.File("nupika-:0.lock").c_str()), 0);
  // The link's target does not exist, so a lock that followed it could create a file there; Held
  // staying false shows it was not taken.
  InstanceLock linked(temp.Path());
  EXPECT_FALSE(linked.SecondCopy(":0", Make::IfMissing));
  EXPECT_FALSE(linked.Held());
}

}  // namespace
}  // namespace nupika::posix
