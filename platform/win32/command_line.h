#pragma once

#include <string_view>

namespace nupika::win32 {

// The arguments part of a process command line, as the C runtime hands it
// to WinMain: the program name (a quote toggles blanks into it) and the
// blanks after it skipped, the rest untouched.
std::wstring_view ArgumentText(const wchar_t* command_line);

}  // namespace nupika::win32
