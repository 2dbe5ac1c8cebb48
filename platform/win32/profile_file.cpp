#include "profile_file.h"

#include "windows_api.h"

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

}  // namespace nupika::win32
