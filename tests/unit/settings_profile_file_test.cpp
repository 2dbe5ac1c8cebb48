// The Linux profile-file reader and writer on real files: the shared case
// table (which the Wine agreement test runs against Windows' functions), and
// the atomic replacement of the file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "file_replace.h"
#include "linux_settings.h"
#include "profile_cases.h"
#include "settings.h"
#include "temp_files.h"

namespace nupika {
namespace {

namespace fs = std::filesystem;
using testing::Get;
using testing::kProfileCases;
using testing::Put;
using testing::ReadKey;
using testing::Shown;
using testing::StoreKey;
using testing::TempFolder;

mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(ProfileFile, CaseTable) {
  for (const auto& c : kProfileCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("pelvo.ini");
    if (c.before) Put(path, *c.before);
    if (c.write) {
      EXPECT_EQ(StoreKey(c.section, c.key, std::string(*c.write), path), FileError::None);
    }
    EXPECT_EQ(ReadKey(c.section, c.key, path).value_or(""), c.read);
    const std::optional<std::string_view> expected = c.write ? c.after : c.before;
    const std::optional<std::string> actual = Get(path);
    EXPECT_EQ(Shown(actual), Shown(expected));
    // Nothing else is left in the folder, and a read never makes a file.
    EXPECT_EQ(folder.Entries(), expected ? std::set<std::string>{"pelvo.ini"} : std::set<std::string>{});
  }
}

// Each mark in the table is Wine's rewrite and nothing else: unmarked cases
// are ones where Wine must leave our very bytes.
TEST(ProfileFile, CaseTableMarksWineDifferencesExactly) {
  for (const auto& c : kProfileCases) {
    if (!c.write) continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.wine != nullptr, testing::WineRewrite(*c.after) != *c.after);
  }
}

int g_write_calls = 0;

ssize_t WriteNothing(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
ssize_t WriteSomeThenDiskFull(int fd, const void* data, std::size_t size) {
  if (g_write_calls++ > 0) return WriteNothing(fd, data, size);
  return ::write(fd, data, size < 9 ? size : 9);
}
ssize_t WriteZero(int, const void*, std::size_t) { return 0; }
int SyncFails(int) {
  errno = EIO;
  return -1;
}
ssize_t WriteOneByteAtATime(int fd, const void* data, std::size_t size) { return ::write(fd, data, size ? 1 : 0); }

TEST(ProfileFile, FailedReplacementLeavesTheOldFileByteForByte) {
  struct Failure {
    const char* name;
    posix::FileCalls calls;
  };
  const Failure failures[] = {
      {"disk full at once", {WriteNothing, ::fsync}},
      {"disk full after part of the file", {WriteSomeThenDiskFull, ::fsync}},
      {"write makes no progress", {WriteZero, ::fsync}},
      {"sync fails", {::write, SyncFails}},
  };
  const std::string old = "; mine\r\n[time]\r\nVal1=0\r\n\r\n[Window]\r\ntop1=1470\r\n";
  for (const auto& failure : failures) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::string(failure.name) + (exists ? ", file there" : ", no file"));
      TempFolder folder;
      const std::string path = folder.File("pelvo.ini");
      if (exists) {
        Put(path, old);
        ::chmod(path.c_str(), 0640);
      }
      g_write_calls = 0;
      EXPECT_NE(StoreKey("time", "Val1", "1", path, failure.calls), FileError::None);
      EXPECT_EQ(Shown(Get(path)), Shown(exists ? std::optional<std::string_view>(old) : std::nullopt));
      if (exists) {
        EXPECT_EQ(Mode(path), 0640u);
      }
      EXPECT_EQ(folder.Entries(), exists ? std::set<std::string>{"pelvo.ini"} : std::set<std::string>{});
    }
  }
}

TEST(ProfileFile, ShortWritesAreCarriedOn) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\r\nVal1=0\r\n");
  EXPECT_EQ(StoreKey("time", "Val2", "1", path, {WriteOneByteAtATime, ::fsync}), FileError::None);
  EXPECT_EQ(Shown(Get(path)), Shown("[time]\r\nVal1=0\r\nVal2=1\r\n"));
}

TEST(ProfileFile, ReplacementKeepsTheFilesPermissionsAndNewFilesFollowTheUmask) {
  TempFolder folder;
  const std::string kept = folder.File("kept.ini");
  Put(kept, "[time]\r\nVal1=0\r\n");
  ::chmod(kept.c_str(), 0606);
  const mode_t saved = ::umask(027);
  EXPECT_EQ(StoreKey("time", "Val1", "1", kept), FileError::None);
  EXPECT_EQ(StoreKey("time", "Val1", "1", folder.File("new.ini")), FileError::None);
  ::umask(saved);
  EXPECT_EQ(Mode(kept), 0606u);
  EXPECT_EQ(Mode(folder.File("new.ini")), 0640u);
}

TEST(ProfileFile, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  TempFolder folder;
  Put(folder.File("real.ini"), "[time]\r\nVal1=0\r\n");
  fs::create_symlink("real.ini", folder.File("pelvo.ini"));
  EXPECT_EQ(StoreKey("time", "Val1", "1", folder.File("pelvo.ini")), FileError::None);
  EXPECT_TRUE(fs::is_symlink(folder.File("pelvo.ini")));
  EXPECT_EQ(Shown(Get(folder.File("real.ini"))), Shown("[time]\r\nVal1=1\r\n"));
}

// Like the profile functions, never clobber a file marked read-only, nor one
// that could not be read (its settings would be lost), nor write into a
// folder that is not there.
TEST(ProfileFile, RefusesFilesItMustNotReplace) {
  TempFolder folder;
  const std::string read_only = folder.File("read-only.ini");
  Put(read_only, "[time]\r\nVal1=0\r\n");
  ::chmod(read_only.c_str(), 0444);
  EXPECT_NE(StoreKey("time", "Val1", "1", read_only), FileError::None);
  EXPECT_EQ(Shown(Get(read_only)), Shown("[time]\r\nVal1=0\r\n"));

  const std::string unreadable = folder.File("folder.ini");
  fs::create_directory(unreadable);
  EXPECT_NE(StoreKey("time", "Val1", "1", unreadable), FileError::None);
  EXPECT_TRUE(fs::is_directory(unreadable));

  EXPECT_NE(StoreKey("time", "Val1", "1", folder.File("missing/pelvo.ini")), FileError::None);
  EXPECT_EQ(folder.Entries(), (std::set<std::string>{"read-only.ini", "folder.ini"}));
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

// An access list of the owner's, one other user's (65534, read) and the mask.
std::string AccessList() {
  std::string acl;
  const auto put = [&acl](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  const std::uint32_t kNone = 0xFFFFFFFF;
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, kNone}, {0x02, 4, 65534}, {0x04, 0, kNone}, {0x10, 4, kNone}, {0x20, 0, kNone}};
  for (const auto& e : entries) put(e.tag, 2), put(e.perm, 2), put(e.id, 4);
  return acl;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// What the old file has stays: its mode, owner and group, access list and
// extended attributes, and a second name's share of the text.
TEST(ProfileFile, ReplacementKeepsAllTheOldFileHas) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\r\nVal1=0\r\n");
  ::chmod(path.c_str(), 0600);
  if (::setxattr(path.c_str(), "user.nupika", "mine", 4, 0) != 0 ||
      ::setxattr(path.c_str(), "system.posix_acl_access", AccessList().data(), AccessList().size(), 0) != 0) {
    GTEST_SKIP() << "no extended attributes or access lists here";
  }
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const std::optional<std::string> acl = Attribute(path, "system.posix_acl_access");
  const mode_t mode = Mode(path);
  EXPECT_EQ(StoreKey("time", "Val1", "1", path), FileError::None);
  EXPECT_EQ(Shown(Get(path)), Shown("[time]\r\nVal1=1\r\n"));
  EXPECT_EQ(Mode(path), mode);
  EXPECT_EQ(Attribute(path, "user.nupika"), "mine");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  struct stat st {};
  ::stat(path.c_str(), &st);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"pelvo.ini"});

  const std::string other = folder.File("other name.ini");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  const ino_t inode = Inode(path);
  EXPECT_EQ(StoreKey("time", "Val2", "1", path), FileError::None);
  EXPECT_EQ(Shown(Get(other)), Shown("[time]\r\nVal1=1\r\nVal2=1\r\n"));
  EXPECT_EQ(Inode(path), inode);
}

// Runs `body` as user 65534 with `group` as its one other group, and gives
// its answer; the test's process stays root.
int AsAnotherUser(gid_t group, int (*body)(const std::string&), const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {group};
    if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(body(path));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A file the user may write in a folder the user may not (no new file can
// be made there), or another user's file the user may write (a new file
// could not be given its owner): written in place, nothing else changes.
TEST(ProfileFile, AFileTheUserMayWriteButNotReplaceIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* name;
    uid_t file_owner;
    mode_t file_mode;
    mode_t folder_mode;
  };
  const Case cases[] = {
      {"a folder nobody may write", 65534, 0644, 0555},
      {"another user's group-writable file in a sticky folder", 0, 0664, 01777},
      {"another user's group-writable file", 0, 0664, 0777},
  };
  const gid_t group = 4242;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("pelvo.ini");
    Put(path, "[time]\r\nVal1=0\r\n");
    ASSERT_EQ(::chown(path.c_str(), c.file_owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folder_mode), 0);
    const ino_t inode = Inode(path);
    EXPECT_EQ(
        AsAnotherUser(
            group, [](const std::string& p) { return StoreKey("time", "Val1", "1", p) == FileError::None ? 1 : 0; },
            path),
        1);
    EXPECT_EQ(Shown(Get(path)), Shown("[time]\r\nVal1=1\r\n"));
    EXPECT_EQ(Inode(path), inode);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_uid, c.file_owner);
    EXPECT_EQ(st.st_mode & 07777, c.file_mode);
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"pelvo.ini"});
  }
}

std::string g_appended_to;
int AppendOnce(int fd) {
  if (!g_appended_to.empty()) {
    std::ofstream(g_appended_to, std::ios::binary | std::ios::app) << "log=another program's line\r\n";
    g_appended_to.clear();
  }
  return ::fsync(fd);
}

// Another program's line, written after OK read the file and before it
// swaps the new one in, is in the file OK leaves.
TEST(ProfileFile, ALineAnotherProgramAddsMeanwhileIsKept) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\r\nVal1=0\r\n");
  g_appended_to = path;
  EXPECT_EQ(StoreKey("time", "Val1", "1", path, {::write, AppendOnce}), FileError::None);
  EXPECT_EQ(Shown(Get(path)), Shown("[time]\r\nVal1=1\r\nlog=another program's line\r\n"));
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"pelvo.ini"});
}

// An OK killed while it writes a large file leaves the old file whole and
// nothing beside it.
TEST(ProfileFile, AKilledOKLeavesTheOldFileAndNothingElse) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  std::string big = "[time]\r\nVal1=0\r\n";
  big += std::string(kLargestProfile - (1u << 20), ';') + "\r\n";
  Put(path, big);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(StoreKey("time", "Val1", "1", path) == FileError::None ? 0 : 1);
  // Killed once it holds a file in the folder other than the one it reads.
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  bool writing = false;
  while (!writing) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) break;
    std::error_code ignored;
    for (const auto& fd : fs::directory_iterator(fds, ignored)) {
      const std::string target = fs::read_symlink(fd.path(), ignored).string();
      if (target.starts_with(folder.Path() + "/") && target != path) writing = true;
    }
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(writing) << "the OK ended before it was seen writing";
  EXPECT_TRUE(Get(path) == big);
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"pelvo.ini"});
}

// What a stopped OK of an earlier run left under the one pattern goes at the
// next OK when it is the user's; another user's, and this run's, stay.
TEST(ProfileFile, LeftoversOfAnEarlierRunGoAtTheNextOK) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\r\nVal1=0\r\n");
  const std::string prefix = TempPrefix("pelvo.ini");
  const struct timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
  for (const char* name : {"0badf00d", "0000beef", "00000000"}) Put(folder.File(prefix + name), "[time]\r\nVa");
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.File(prefix + "0badf00d").c_str(), long_ago, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.File(prefix + "0000beef").c_str(), long_ago, 0), 0);
  std::set<std::string> staying{"pelvo.ini", prefix + "00000000"};
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.File(prefix + "0000beef").c_str(), 65534, 65534), 0);
    staying.insert(prefix + "0000beef");
  }
  EXPECT_EQ(StoreKey("time", "Val1", "1", path), FileError::None);
  EXPECT_EQ(folder.Entries(), staying);
}

// The settings through Linux's files, in a program folder whose name has
// spaces and Japanese characters.
TEST(ProfileFile, SettingsRoundTripInAFolderNamedWithSpacesAndJapanese) {
  TempFolder folder;
  testing::LinuxFilesRuntime rt;
  rt.program_folder = folder.Path();
  EXPECT_EQ(WriteSettings(rt, {{&OptionKey(1), NumberText(1)}, {&kTop1, NumberText(-120)}}), FileError::None);
  EXPECT_EQ(ReadOption(rt, 1), 1);
  EXPECT_EQ(ReadPosition(rt, kTop1), -120);
  EXPECT_EQ(ReadPosition(rt, kLeft1), kLeft1.fallback);
  EXPECT_EQ(Shown(Get(folder.File("pelvo.ini"))), Shown("[time]\r\nVal1=1\r\n[Window]\r\ntop1=-120\r\n"));
}

}  // namespace
}  // namespace nupika
