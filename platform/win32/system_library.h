// DLLs from the system folder only. A saver is often run from a folder
// others can write (a download folder, a shared install), and a DLL put
// beside it must never be loaded in place of the system's own.
#pragma once

#include "windows_api.h"

namespace nupika::win32 {

// At start: every later load, the system's own included, searches the
// system folder alone, where Windows knows how (7 with KB2533623, 8 and
// later).
void SearchSystemFolderOnly();

// `name` from the system folder, or null.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace nupika::win32
