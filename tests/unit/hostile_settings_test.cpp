// The Linux profile functions against settings files no editor would write:
// things that are not plain files, files of hundreds of thousands of lines,
// of any bytes, and files too large to be settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "keys.h"
#include "linux_settings.h"
#include "profile_text.h"
#include "temp_files.h"

namespace nupika {
namespace {

using testing::Get;
using testing::Put;
using testing::ReadKey;
using testing::StoreKey;
using testing::TempFolder;

// Shared by the tests in this program, so a test sets it to zero just before the reads it wants to
// measure.
std::size_t g_bytes_read = 0;
// Only a positive result is added: a failed read gives -1, which would wrap round in the unsigned
// count.
ssize_t CountingRead(int fd, void* data, std::size_t size) {
  const ssize_t n = ::read(fd, data, size);
  if (n > 0) g_bytes_read += static_cast<std::size_t>(n);
  return n;
}
// Writing and syncing are the system's own calls; only reading goes through the counter.
constexpr posix::FileCalls kCounting{::write, ::fsync, CountingRead};

// Every key, as one load reads them through the counting reads; "d" for
// one that is missing.
std::string AllKeys(const std::string& path) {
  testing::LinuxFilesRuntime runtime;
  runtime.calls = kCounting;
  // One SettingsText serves all the keys, which is what lets the tests demand a single pass over
  // the file.
  SettingsText text(runtime, path);
  std::string all;
  for (const SettingKey& k : kSettingKeys) all += text.Find(k.section, k.key).value_or("d") + ",";
  return all;
}

// Uses lstat, so a link is reported as a link and not as what it points to. Zero means that
// nothing is there.
std::uint64_t FileType(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & S_IFMT;
}

// For each kind of thing, all keys must read as missing without a byte being read, and a store
// must be refused with the thing left in place.
TEST(HostileSettings, WhatIsNoPlainFileReadsAsMissingAtOnceAndIsNeverWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }},
      {"a named pipe nobody writes to", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
      {"a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // Bound through the folder: the full path may be longer than sun_path.
         const std::string folder = p.substr(0, p.rfind('/'));
         // Keeps the present working folder open so that fchdir can return to it after the bind.
         // The working folder belongs to the whole process, so it has to be put back before other
         // code uses a relative path.
         const int dir = ::open(".", O_RDONLY);
         ASSERT_EQ(::chdir(folder.c_str()), 0);
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "pelvo.ini");
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ASSERT_EQ(::fchdir(dir), 0);
         ::close(dir);
         ::close(fd);
       }},
      {"a link to an endless device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"a link to the null device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); }},
      {"a link to a terminal", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/tty", p.c_str()), 0); }},
      {"a link to a folder", [](const std::string& p) { ASSERT_EQ(::symlink("/", p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("pelvo.ini");
    c.make(path);
    const std::uint64_t type = FileType(path);
    // An ASSERT inside make leaves only that lambda, so a thing that could not be made is caught
    // here.
    ASSERT_NE(type, 0u);

    // Off the test's thread, so a read that blocked would show as a failure.
    auto reads = std::async(std::launch::async, [&path] {
      g_bytes_read = 0;
      return AllKeys(path);
    });
    // The future of std::async waits for its thread when it is destroyed, so a blocked read has to
    // be released before this round can end; otherwise the test itself would hang.
    if (reads.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the blocked open go before failing.
      const int unblock = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << "reading blocked";
      reads.wait();
      ::close(unblock);
      continue;
    }
    // get() also waits for the other thread to finish, so the counter can be read safely on the
    // next line.
    EXPECT_EQ(reads.get(), "d,d,d,d,d,d,d,d,d,d,d,");
    EXPECT_EQ(g_bytes_read, 0u);

    EXPECT_EQ(StoreKey("time", "Val1", "1", path), FileError::NotAFile);
    // A link must still be a link: a store that put a new plain file in its place would change the
    // type.
    EXPECT_EQ(FileType(path), type);
    // No temporary file may be left beside it after the refused store.
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"pelvo.ini"});
  }
}

// Deterministic bytes of every value.
std::string NoiseBytes(std::size_t n) {
  std::string bytes(n, '\0');
  // The start is fixed, so every run gets the same bytes and the expected rows hold. It must not
  // be zero, since shifting and xoring zero gives zero for ever.
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  for (char& b : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Appends whole pieces only, so the result may run past the size asked for by up to one piece less
// a byte; the reserve allows for that. The piece must not be empty, or the loop would never end.
std::string Repeated(std::string_view piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text.append(piece);
  return text;
}

// The [time] section is left open at the end, so lines a test appends still belong to it.
std::string ManyKeys(std::size_t count) {
  std::string text = "[time]\n";
  for (std::size_t i = 0; i < count; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  return text;
}

TEST(HostileSettings, LargeFilesOfAnyBytesAreReadOnceForAllKeysAndNeverRewritten) {
  // Large, and settings still: within the limit whatever the case adds.
  constexpr std::size_t kBig = kLargestProfile - (1u << 20);
  // Read back, this text gives "-120,d,1,d,d,d,d,1,d,d,d,": top1 comes first in the key order,
  // Val1 third and Val6 eighth, and the other eight are missing.
  const std::string settings = "[time]\nVal1=1\nVal6=1\n[Window]\ntop1=-120\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;  // the eleven keys read, fallback "d"
  };
  // In the last row Val2 stands only in later [time] sections, so it stays "d": the first section
  // of a name is the one that counts. The UTF-16 text is given a length because a conversion from
  // a plain literal would stop at its first NUL, and its digits are written \x31 because "\0"
  // followed by "1" would be read as one octal escape.
  const Case cases[] = {
      {"millions of empty lines, then the settings", Repeated("\n", kBig) + settings, "-120,d,1,d,d,d,d,1,d,d,d,"},
      {"NULs, then the settings", std::string(kBig, '\0') + "\n" + settings, "-120,d,1,d,d,d,d,1,d,d,d,"},
      {"lone CRs, no line feed", Repeated("\r", kBig) + "[time]\rVal1=1\r", "d,d,1,d,d,d,d,d,d,d,d,"},
      {"one line without an ending", std::string(kBig, 'x') + "=1", "d,d,d,d,d,d,d,d,d,d,d,"},
      {"noise", NoiseBytes(kBig), "d,d,d,d,d,d,d,d,d,d,d,"},
      {"noise, then the settings", NoiseBytes(kBig) + "\n" + settings, "-120,d,1,d,d,d,d,1,d,d,d,"},
      {"UTF-16 with a byte-order mark",
       std::string("\xFF\xFE[\0t\0i\0m\0e\0]\0\r\0\n\0V\0a\0l\0\x31\0=\0\x31\0\r\0\n\0", 32) +
           Repeated(std::string("\r\0\n\0", 4), kBig),
       "d,d,1,d,d,d,d,d,d,d,d,"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + settings + Repeated("; note\r\n", kBig),
       "-120,d,1,d,d,d,d,1,d,d,d,"},
      {"a section of more keys than are remembered", ManyKeys(300000) + "Val1=1\nVal6=1\n[Window]\ntop1=-120\n",
       "-120,d,1,d,d,d,d,1,d,d,d,"},
      {"the settings, then a second section of the same name", settings + Repeated("[time]\nVal2=1\n", kBig),
       "-120,d,1,d,d,d,d,1,d,d,d,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("pelvo.ini");
    Put(path, c.bytes);
    struct stat before {};
    ::stat(path.c_str(), &before);

    g_bytes_read = 0;
    EXPECT_EQ(AllKeys(path), c.expected);
    // A second pass would double the count, and a pass that stopped early would fall short of the
    // size.
    EXPECT_EQ(g_bytes_read, c.bytes.size()) << "the file is read once for all keys";

    struct stat after {};
    ::stat(path.c_str(), &after);
    // The time is compared as well as the bytes, so a rewrite with identical content would show
    // too.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // EXPECT_TRUE keeps a failure from printing the whole file, as EXPECT_EQ would.
    EXPECT_TRUE(Get(path) == c.bytes);
  }
}

TEST(HostileSettings, KeysPastTheRememberedOnesReadAsTheFirstLineOfTheirName) {
  std::string text = ManyKeys(profile::Reader::kRemembered + 1000);
  // The first two lines continue the long [time] section. k10 was already set near its start, so
  // "10" must win over "again"; ManyKeys made no k70000, so there the added line is the first of
  // its name.
  text += "k10=again\nlate=1\nk70000=again\n[other]\nlate=2\n";
  profile::Reader reader(text);
  // A missing key is asked for first, so the lookups after it also show that a search to the end
  // spoils nothing.
  EXPECT_EQ(reader.Find("time", "missing"), std::nullopt);
  EXPECT_EQ(reader.Find("TIME", "K10"), "10");
  EXPECT_EQ(reader.Find("time", "late"), "1");
  EXPECT_EQ(reader.Find("time", "k66000"), "66000");
  EXPECT_EQ(reader.Find("time", "k70000"), "again");
  EXPECT_EQ(reader.Find("other", "late"), "2");
  EXPECT_EQ(reader.Find("other", "k10"), std::nullopt);
}

// The second text has the same length as the first, so a reader that trusted an unchanged size
// would still answer 1. After the unlink nothing from earlier loads may remain.
TEST(HostileSettings, EachLoadReadsTheFileAsItIsThen) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\nVal1=1\n");
  EXPECT_EQ(ReadKey("time", "Val1", path), "1");
  Put(path, "[time]\nVal1=0\n");  // the same size
  EXPECT_EQ(ReadKey("time", "Val1", path), "0");
  EXPECT_EQ(StoreKey("time", "Val1", "12", path), FileError::None);
  EXPECT_EQ(ReadKey("time", "Val1", path), "12");
  ::unlink(path.c_str());
  EXPECT_EQ(ReadKey("time", "Val1", path), std::nullopt);
}

TEST(HostileSettings, AFileTooLargeToBeSettingsIsNeitherReadNorRewritten) {
  TempFolder folder;
  const std::string path = folder.File("pelvo.ini");
  Put(path, "[time]\nVal1=1\n");
  // Sparse: no disk space taken.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestProfile) + 1), 0);
  g_bytes_read = 0;
  // One byte over the limit is enough to refuse the file, and the size must be judged before
  // reading, since the count stays zero.
  EXPECT_EQ(ReadKey("time", "Val1", path, kCounting), std::nullopt);
  EXPECT_EQ(g_bytes_read, 0u);
  EXPECT_EQ(StoreKey("time", "Val1", "0", path), FileError::TooLarge);
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The refused store must not have cut the file short.
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), kLargestProfile + 1);
}

// Texts the fuzz targets found mishandled, each read and then written.
TEST(HostileSettings, TextsTheFuzzerFound) {
  struct Case {
    const char* name;
    std::string_view text;
    const char* section;
    const char* key;
    std::optional<std::string> read;
    std::string_view after_write;  // after writing "7" to the same key
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      // The line walk took the line break in front of a section for a line of its own.
      {"a line break before the section", "\n[time]\n="sv, "time", "Val1", std::nullopt, "\n[time]\n=\nVal1=7\n"sv},
      {"a line break before the key", "\n[time]\n\nVal1=1"sv, "time", "Val1", "1", "\n[time]\n\nVal1=7"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profile::FindValue(c.text, c.section, c.key), c.read);
    EXPECT_EQ(profile::Reader(std::string(c.text), 0).Find(c.section, c.key), c.read);
    // A missing key becomes a new line at the end of its section; an existing one has only its
    // value replaced, so a last line without a line break stays without one.
    EXPECT_EQ(profile::SetValue(c.text, c.section, c.key, "7"), c.after_write);
  }
}

}  // namespace
}  // namespace nupika
