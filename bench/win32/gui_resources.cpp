// GDI and USER object counts of a running program, for the soak run under
// Wine:  gui_resources.exe NAME   prints "gdi N user N" for the first
// process whose file name is NAME, or "gdi ? user ? error E" when the
// system counts neither (E: its error code). Wine does not count them
// (GetGuiResources is not implemented there); its GDI objects are then
// counted from the process's own handle table, which Wine keeps where
// Windows does (the PEB's GdiSharedHandleTable), and USER objects are "?".
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// A 32-bit process's PEB: where the GDI handle table's address is kept.
constexpr std::size_t kGdiTableInPeb = 0x94;
// Wine's table entry: the object (8 bytes), the owner (4), a reuse count (2),
// the object's type (1: 0 for a free entry), flags (1), a user pointer (8).
constexpr std::size_t kEntrySize = 24, kTypeInEntry = 14, kEntries = 0x10000;

// GDI objects in `process`'s handle table, or -1 when it cannot be read.
long CountHandleTable(HANDLE process) {
  using QueryFn = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return -1;
  std::uint32_t table = 0;
  const auto peb = reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress);
  if (!ReadProcessMemory(process, reinterpret_cast<void*>(peb + kGdiTableInPeb), &table, sizeof table, nullptr) ||
      !table) {
    return -1;
  }
  std::vector<unsigned char> entries(kEntrySize * kEntries);
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<void*>(static_cast<std::uintptr_t>(table)), entries.data(),
                         entries.size(), &read)) {
    return -1;
  }
  long live = 0;
  for (std::size_t i = 0; i < kEntries; ++i) live += entries[i * kEntrySize + kTypeInEntry] != 0;
  return live;
}

}  // namespace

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
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  SetLastError(0);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD gdi_error = GetLastError();
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  const long table = gdi == 0 && user == 0 && gdi_error != 0 ? CountHandleTable(process) : -1;
  CloseHandle(process);
  if (table >= 0) {
    std::printf("gdi %ld user ?\n", table);
  } else if (gdi == 0 && user == 0 && gdi_error != 0) {
    std::printf("gdi ? user ? error %lu\n", static_cast<unsigned long>(gdi_error));
  } else {
    std::printf("gdi %lu user %lu\n", static_cast<unsigned long>(gdi), static_cast<unsigned long>(user));
  }
  return 0;
}
