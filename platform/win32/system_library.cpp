#include "system_library.h"

#include <string>

namespace nupika::win32 {
namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

// Whether the system takes LOAD_LIBRARY_SEARCH_* flags: it does where it
// has SetDefaultDllDirectories.
SetDefaultDllDirectoriesFn SetDefaultDirectories() {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                : nullptr;
}

}  // namespace

void SearchSystemFolderOnly() {
  if (SetDefaultDllDirectoriesFn fn = SetDefaultDirectories()) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (SetDefaultDirectories()) return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Older systems know no such flag: the full path says where.
  std::wstring path(MAX_PATH, L'\0');
  const UINT n = ::GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  path += L'\\';
  path += name;
  return ::LoadLibraryW(path.c_str());
}

}  // namespace nupika::win32
