// The program's text is UTF-8; the system's is UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace nupika::win32 {

std::string Utf8(std::wstring_view text);
std::wstring Utf16(std::string_view text);
// 8-bit text in the system's code page, as UTF-8.
std::string CodePageUtf8(std::string_view text);

}  // namespace nupika::win32
