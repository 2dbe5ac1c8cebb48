// GDI and USER object counts of a running program, for the soak run under
// Wine:  gui_resources.exe NAME   prints "gdi N user N" for the first
// process whose file name is NAME, or "gdi ? user ? error E" when the
// system does not count them (E: its error code).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 2;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, argv[1]) == 0) {
      pid = entry.th32ProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  if (!pid) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return 1;
  SetLastError(0);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD gdi_error = GetLastError();
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  if (gdi == 0 && user == 0 && gdi_error != 0) {
    std::printf("gdi ? user ? error %lu\n", static_cast<unsigned long>(gdi_error));
  } else {
    std::printf("gdi %lu user %lu\n", static_cast<unsigned long>(gdi), static_cast<unsigned long>(user));
  }
  return 0;
}
