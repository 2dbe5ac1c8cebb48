// The Linux profile-file reader and writer on real files: the shared case
// table (which the Wine agreement test runs against Windows' functions), and
// the atomic replacement of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "fake_runtime.h"
#include "profile_cases.h"
#include "temp_files.h"
#include "profile_file.h"
#include "settings.h"

namespace nupika {
namespace {

namespace fs = std::filesystem;
using testing::kProfileCases;
using testing::Shown;
using testing::TempFolder;
using testing::Put;
using testing::Get;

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
      EXPECT_EQ(fltk::WriteProfileFile(c.section, c.key, std::string(*c.write), path), 1);
    }
    EXPECT_EQ(fltk::ReadProfileFile(c.section, c.key, "", 255, path), c.read);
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
ssize_t WriteOneByteAtATime(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size ? 1 : 0);
}

TEST(ProfileFile, FailedReplacementLeavesTheOldFileByteForByte) {
  struct Failure {
    const char* name;
    fltk::FileCalls calls;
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
      EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", path, failure.calls), 0);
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
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val2", "1", path, {WriteOneByteAtATime, ::fsync}), 1);
  EXPECT_EQ(Shown(Get(path)), Shown("[time]\r\nVal1=0\r\nVal2=1\r\n"));
}

TEST(ProfileFile, ReplacementKeepsTheFilesPermissionsAndNewFilesFollowTheUmask) {
  TempFolder folder;
  const std::string kept = folder.File("kept.ini");
  Put(kept, "[time]\r\nVal1=0\r\n");
  ::chmod(kept.c_str(), 0606);
  const mode_t saved = ::umask(027);
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", kept), 1);
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", folder.File("new.ini")), 1);
  ::umask(saved);
  EXPECT_EQ(Mode(kept), 0606u);
  EXPECT_EQ(Mode(folder.File("new.ini")), 0640u);
}

TEST(ProfileFile, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  TempFolder folder;
  Put(folder.File("real.ini"), "[time]\r\nVal1=0\r\n");
  fs::create_symlink("real.ini", folder.File("pelvo.ini"));
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", folder.File("pelvo.ini")), 1);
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
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", read_only), 0);
  EXPECT_EQ(Shown(Get(read_only)), Shown("[time]\r\nVal1=0\r\n"));

  const std::string unreadable = folder.File("folder.ini");
  fs::create_directory(unreadable);
  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", unreadable), 0);
  EXPECT_TRUE(fs::is_directory(unreadable));

  EXPECT_EQ(fltk::WriteProfileFile("time", "Val1", "1", folder.File("missing/pelvo.ini")), 0);
  EXPECT_EQ(folder.Entries(), (std::set<std::string>{"read-only.ini", "folder.ini"}));
}

// The settings through the Linux reader and writer, in a program folder
// whose name has spaces and Japanese characters.
class FileRuntime : public testing::FakeRuntime {
 public:
  std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                std::size_t capacity, const std::string& path) override {
    return files.Read(section, key, fallback, capacity, path);
  }
  FileError EditWholeFile(const std::string& path, const FileEdit& edit) override { return files.Edit(path, edit); }
  fltk::ProfileFiles files;
};

TEST(ProfileFile, SettingsRoundTripInAFolderNamedWithSpacesAndJapanese) {
  TempFolder folder;
  FileRuntime rt;
  rt.program_folder = folder.Path();
  EXPECT_EQ(WriteSettings(rt, {{&OptionKey(1), NumberText(1)}, {&kTop1, NumberText(-120)}}), FileError::None);
  EXPECT_EQ(ReadOption(rt, 1), 1);
  EXPECT_EQ(ReadPosition(rt, kTop1), -120);
  EXPECT_EQ(ReadPosition(rt, kLeft1), kLeft1.fallback);
  EXPECT_EQ(Shown(Get(folder.File("pelvo.ini"))), Shown("[time]\r\nVal1=1\r\n[Window]\r\ntop1=-120\r\n"));
}

}  // namespace
}  // namespace nupika
