// The profile-file case table against the Windows profile functions and
// against the Windows build's own reading and writing of the file (the
// settings' reads and the one replace procedure on Windows' files), which
// must give the same answers: a
// console program, run under Wine by the Linux build's test
// "wine.profile_cases". Each case runs in a folder of its own whose name has
// spaces and Japanese characters, so every call also goes through the
// wide-character path; the build's own then run again in a folder whose
// path is longer than the profile functions can reach.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_replace.h"
#include "profile_cases.h"
#include "profile_text.h"
#include "settings_text.h"
#include "win32_runtime.h"
#include "windows_files.h"

namespace {

using nupika::testing::kProfileCases;
using nupika::testing::ProfileCase;
using nupika::testing::Shown;

std::wstring Wide(std::string_view text) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

using nupika::win32::SystemPath;

bool Put(const std::string& path, std::string_view bytes) {
  const HANDLE file =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

std::optional<std::string> Get(const std::string& path) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD n = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  ::CloseHandle(file);
  return bytes;
}

// The system's profile functions, as the table holds them: a read into a
// buffer of `capacity` characters, and a write of one key.
std::string SystemRead(const std::string& section, const std::string& key, std::size_t capacity,
                       const std::string& path) {
  std::wstring buffer(capacity, L'\0');
  ::GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"", buffer.data(), static_cast<DWORD>(capacity),
                             Wide(path).c_str());
  buffer.resize(std::char_traits<wchar_t>::length(buffer.c_str()));
  return Utf8(buffer);
}

bool SystemWrite(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& path) {
  return ::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                      Wide(path).c_str()) != 0;
}

// What OK does: one key stored by the Windows build's own procedure.
nupika::FileError Store(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path) {
  return nupika::EditFile(*nupika::win32::WindowsFileSystem(), path,
                          [&](const std::string& old) { return nupika::profile::SetValue(old, section, key, value); });
}

// What the saver and the dialog read, as the settings ask.
std::string OurRead(const std::string& section, const std::string& key, const std::string& path) {
  nupika::win32::Win32Runtime runtime(::GetModuleHandleW(nullptr), "");
  return nupika::SettingsText(runtime, path).Find(section, key).value_or("");
}

bool MakeFolder(const std::string& path) { return ::CreateDirectoryW(SystemPath(path).c_str(), nullptr) != 0; }
void RemoveFolder(const std::string& path) { ::RemoveDirectoryW(SystemPath(path).c_str()); }
void RemoveFile(const std::string& path) { ::DeleteFileW(SystemPath(path).c_str()); }

// Every line end as LF.
std::string LfEnds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

// Wine names itself through an export of its ntdll.
const char* WineVersion() {
  using Version = const char*(CDECL*)();
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto get =
      ntdll ? reinterpret_cast<Version>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
  return get ? get() : nullptr;
}

// What this system's profile functions should leave: our bytes on Windows,
// Wine's rewrite of them where the table says Wine differs. On Windows the
// LF and CR cases are judged by lines: it ends the line it adds with CRLF.
bool FileAsExpected(const ProfileCase& c, const std::optional<std::string>& actual, bool wine, std::string& expected) {
  const std::optional<std::string_view> bytes = c.write ? c.after : c.before;
  if (!bytes) {
    expected = Shown(std::nullopt);
    return !actual;
  }
  if (!actual) {
    expected = Shown(bytes);
    return false;
  }
  if (wine && c.wine) {
    expected = Shown(nupika::testing::WineRewrite(*bytes));
    return *actual == nupika::testing::WineRewrite(*bytes);
  }
  expected = Shown(bytes);
  if (!wine && c.wine == nupika::testing::kWineLineEndings) return LfEnds(*actual) == LfEnds(*bytes);
  return *actual == *bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // "--edit PATH SECTION KEY VALUE": one key stored as OK stores it, for the
  // checks made from outside (the Unix file's mode and attributes).
  if (argc == 6 && std::wstring_view(argv[1]) == L"--edit") {
    const std::string section = Utf8(argv[3]), key = Utf8(argv[4]), value = Utf8(argv[5]);
    const nupika::FileError stored = Store(section, key, value, Utf8(argv[2]));
    std::printf("stored: %s\n", stored == nupika::FileError::None ? "yes" : "no");
    return stored == nupika::FileError::None ? 0 : 1;
  }
  const char* wine = WineVersion();
  std::printf("profile cases under %s %s\n", wine ? "Wine" : "Windows", wine ? wine : "");

  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    std::printf("no temporary folder\n");
    return 2;
  }
  const std::string base = Utf8(temp) + "nupika 設定 フォルダ " + std::to_string(::GetCurrentProcessId()) + "\\";
  if (!MakeFolder(base)) {
    std::printf("cannot create %s\n", base.c_str());
    return 2;
  }
  // A folder whose files' paths are 300 characters and more, several
  // folders deep as a user's folders grow.
  std::vector<std::string> long_folders;
  for (std::string folder = base; folder.size() < 300;) {
    folder += "長い名前のフォルダ long folder name\\";
    long_folders.push_back(folder);
  }
  for (const std::string& folder : long_folders) {
    if (!MakeFolder(folder)) {
      std::printf("cannot create %s\n", folder.c_str());
      return 2;
    }
  }
  const std::string& deep = long_folders.back();

  int passed = 0;
  int failed = 0;
  int index = 0;
  for (const ProfileCase& c : kProfileCases) {
    // A folder and so a file name of its own per case: Wine keeps parsed
    // files in a cache keyed by name.
    const std::string name = "case " + std::to_string(++index) + "\\";
    const std::string folder = base + name;
    const std::string path = folder + "pelvo.ini";
    std::vector<std::string> problems;
    if (!MakeFolder(folder)) problems.push_back("cannot create the case's folder");
    if (c.before && !Put(path, *c.before)) problems.push_back("cannot write the file before");

    if (c.write && !SystemWrite(c.section, c.key, std::string(*c.write), path)) {
      problems.push_back("the system's write failed");
    }
    const std::string read = SystemRead(c.section, c.key, 255, path);
    if (read != c.read) problems.push_back("read \"" + Shown(read) + "\", expected \"" + Shown(c.read) + "\"");
    const std::string ours = OurRead(c.section, c.key, path);
    if (ours != c.read) problems.push_back("our read \"" + Shown(ours) + "\"");
    const std::optional<std::string> actual = Get(path);
    std::string expected;
    if (!FileAsExpected(c, actual, wine != nullptr, expected)) {
      problems.push_back("file  " + Shown(actual));
      problems.push_back("wanted " + expected);
    }
    RemoveFile(path);

    // What the Windows build's OK stores (our text rules, our replace
    // procedure) is our bytes, and what both readers read; in the long
    // folder, what our reader reads where the system's cannot reach.
    const std::string long_folder = deep + name;
    if (!MakeFolder(long_folder)) problems.push_back("cannot create the case's long folder");
    for (const std::string& at : {folder, long_folder}) {
      const bool beyond = &at == &long_folder;
      const std::string ours_path = at + "ours.ini";
      const char* where = beyond ? " in the long folder" : "";
      if (c.before && !Put(ours_path, *c.before)) problems.push_back(std::string("cannot write our file") + where);
      if (c.write) {
        if (Store(c.section, c.key, std::string(*c.write), ours_path) != nupika::FileError::None) {
          problems.push_back(std::string("our write failed") + where);
        }
        const std::optional<std::string> stored = Get(ours_path);
        if (stored != std::string(*c.after)) problems.push_back(std::string("our write") + where + " " + Shown(stored));
      }
      const std::string read_ours = OurRead(c.section, c.key, ours_path);
      if (read_ours != c.read) problems.push_back(std::string("our read") + where + " \"" + Shown(read_ours) + "\"");
      if (!beyond && c.write) {
        const std::string read_system = SystemRead(c.section, c.key, 255, ours_path);
        if (read_system != c.read) problems.push_back("our file reads \"" + Shown(read_system) + "\"");
      }
      RemoveFile(ours_path);
      RemoveFolder(at);
    }

    if (problems.empty()) {
      ++passed;
      std::printf("ok    %s\n", c.name);
      if (wine && c.wine) std::printf("      (Wine differs from Windows here: %s)\n", c.wine);
    } else {
      ++failed;
      std::printf("FAIL  %s\n", c.name);
      for (const auto& problem : problems) std::printf("      %s\n", problem.c_str());
    }
  }
  // A file marked read-only is refused by OK and keeps its bytes, as
  // Windows keeps it, even where Wine runs as root and could write it.
  {
    const std::string folder = base + "read-only\\";
    const std::string path = folder + "pelvo.ini";
    const std::string_view bytes = "[time]\r\nVal1=0\r\n";
    MakeFolder(folder);
    const bool ready = Put(path, bytes) && ::SetFileAttributesW(SystemPath(path).c_str(), FILE_ATTRIBUTE_READONLY);
    const nupika::FileError stored = Store("time", "Val1", "1", path);
    const std::optional<std::string> actual = Get(path);
    ::SetFileAttributesW(SystemPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveFile(path);
    RemoveFolder(folder);
    if (ready && stored == nupika::FileError::NoPermission && actual == std::string(bytes)) {
      ++passed;
      std::printf("ok    a read-only file\n");
    } else {
      ++failed;
      std::printf("FAIL  a read-only file: answer %d, file %s\n", static_cast<int>(stored), Shown(actual).c_str());
    }
  }
  // A file another program holds open without sharing is "in use", and
  // keeps its bytes.
  {
    const std::string folder = base + "in use\\";
    const std::string path = folder + "pelvo.ini";
    const std::string_view bytes = "[time]\r\nVal1=0\r\n";
    MakeFolder(folder);
    const bool ready = Put(path, bytes);
    const HANDLE held = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const nupika::FileError stored = Store("time", "Val1", "1", path);
    ::CloseHandle(held);
    const std::optional<std::string> actual = Get(path);
    RemoveFile(path);
    RemoveFolder(folder);
    if (ready && held != INVALID_HANDLE_VALUE && stored == nupika::FileError::InUse && actual == std::string(bytes)) {
      ++passed;
      std::printf("ok    a file in use by another program\n");
    } else {
      ++failed;
      std::printf("FAIL  a file in use by another program: answer %d, file %s\n", static_cast<int>(stored),
                  Shown(actual).c_str());
    }
  }
  for (auto folder = long_folders.rbegin(); folder != long_folders.rend(); ++folder) RemoveFolder(*folder);
  RemoveFolder(base);

  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
