#include "profile_file.h"

#include "windows_api.h"

#include <cstdint>
#include <string_view>

// The W functions take the path as the system names it, so a folder outside
// the 8-bit code page (a Japanese user name on a Western system) still
// works; the file itself stays 8-bit text, since they keep an existing
// non-Unicode file so and create new files that way.
namespace nupika::win32 {
namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

FileError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileError::NoPermission;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FileError::FolderGone;
    default:
      return FileError::Other;
  }
}


bool WriteWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path) {
  if (capacity == 0) return {};
  // A buffer of `capacity` characters cuts the text at capacity - 1, as the
  // A function's buffer of that many bytes does for 8-bit text.
  std::wstring buffer(capacity, L'\0');
  ::GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(fallback).c_str(), buffer.data(),
                             static_cast<DWORD>(capacity), Wide(path).c_str());
  buffer.back() = L'\0';
  buffer.resize(std::char_traits<wchar_t>::length(buffer.c_str()));
  // Half a surrogate pair left by the cut is no character.
  if (!buffer.empty() && buffer.back() >= 0xD800 && buffer.back() <= 0xDBFF) buffer.pop_back();
  return Utf8(buffer);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path) {
  const std::wstring file = Wide(path);
  // A read-only file stays as it is, as Windows keeps it: Wine run by root
  // would write it all the same.
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return ::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(), file.c_str())
             ? 1
             : 0;
}

WholeFile ReadWholeProfile(const std::string& path) {
  WholeFile whole;
  const std::wstring name = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) whole.error = ErrorOf(error);
    return whole;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    whole.error = FileError::NotAFile;
    return whole;
  }
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) whole.error = ErrorOf(error);
    return whole;
  }
  LARGE_INTEGER size{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > std::uint64_t{kLargestProfile}) {
    ::CloseHandle(file);
    whole.error = FileError::NotAFile;
    return whole;
  }
  whole.bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  while (got < whole.bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(whole.bytes.size() - got, 1u << 20));
    if (!::ReadFile(file, whole.bytes.data() + got, want, &n, nullptr)) {
      whole.error = ErrorOf(::GetLastError());
      whole.bytes.clear();
      ::CloseHandle(file);
      return whole;
    }
    if (n == 0) break;  // it shrank while being read
    got += n;
  }
  whole.bytes.resize(got);
  ::CloseHandle(file);
  whole.exists = true;
  return whole;
}

FileError ReplaceWholeProfile(const std::string& path, std::string_view bytes) {
  const std::wstring name = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileError::NotAFile;
  // A read-only file stays as it is, as Windows keeps it: Wine run by root
  // would write it all the same.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return FileError::NoPermission;

  // The new text goes to a file of its own beside the old one, every write
  // checked, and only then takes the old one's place: the profile
  // functions' own answer is not to be trusted on a full disk (Wine's says
  // success and cuts the file short).
  const std::size_t slash = name.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : name.substr(0, slash);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring temp;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t suffix[32];
    const unsigned long long seed = (static_cast<unsigned long long>(::GetTickCount()) << 20) ^
                                    (static_cast<unsigned long long>(::GetCurrentProcessId()) << 8) ^ attempt;
    ::wsprintfW(suffix, L"\\~pelvo%08lx.tmp", static_cast<unsigned long>(seed * 2654435761u));
    temp = folder + suffix;
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return ErrorOf(::GetLastError());
    }
  }
  if (file == INVALID_HANDLE_VALUE) return FileError::Other;

  DWORD error = ERROR_SUCCESS;
  bool ok = WriteWhole(file, bytes) && ::FlushFileBuffers(file);
  if (!ok) error = ::GetLastError();
  if (!::CloseHandle(file) && ok) {
    ok = false;
    error = ::GetLastError();
  }
  // The old file's hidden and archive marks stay with the name.
  if (ok && exists) ::SetFileAttributesW(temp.c_str(), attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  if (ok && !::MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ::GetLastError();
  }
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    return ErrorOf(error);
  }
  return FileError::None;
}

}  // namespace nupika::win32
