/*
 * Converts text between UTF-16 and 8-bit encodings, asking the system for the length first, then
 * filling a string of that size.
 */
#include "text.h"

#include "windows_api.h"

namespace nupika::win32 {

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With the length given, no terminator is counted: L"é" gives 2. Failure gives 0, and so an
  // empty result.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

namespace {

std::wstring Wide(UINT code_page, std::string_view text) {
  // The system call refuses a length of zero.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), n);
  return out;
}

}  // namespace

std::wstring Utf16(std::string_view text) { return Wide(CP_UTF8, text); }

// Each system call has UTF-16 on one side, so this takes two steps.
std::string CodePageUtf8(std::string_view text) { return Utf8(Wide(CP_ACP, text)); }

}  // namespace nupika::win32
