#include "command_line.h"

namespace nupika::win32 {

std::wstring_view ArgumentText(const wchar_t* command_line) {
  if (!command_line) return {};
  const wchar_t* p = command_line;
  bool quoted = false;
  // wchar_t is unsigned here: every character past the blank is a name character.
  while (*p > L' ' || (*p && quoted)) {
    if (*p == L'"') quoted = !quoted;
    ++p;
  }
  while (*p && *p <= L' ') ++p;
  return p;
}

}  // namespace nupika::win32
