/*
 * Collects the monitors' bounds, primary flag and dpi and has LayoutSaver arrange them.
 * EnumDisplayMonitors makes its calls to AddMonitor before it returns, so the list can be a local
 * vector passed by address.
 */
#include "screens.h"

#include "windows_api.h"

#include <vector>

#include "system_library.h"

namespace nupika::win32 {

namespace {

// GetDpiForMonitor (Windows 8.1 and later, shcore.dll), looked up at run
// time so the program still starts on Windows 7.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

GetDpiForMonitorFn DpiForMonitor() {
  // Looked up on the first call only; a null result is kept too, and AddMonitor then uses the
  // system's dpi.
  static const GetDpiForMonitorFn fn = [] {
    HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  return fn;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi;
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // TRUE goes on to the next monitor, so one that cannot be read is left out without ending the
  // enumeration.
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  Monitor m;
  const RECT& r = info.rcMonitor;
  // A monitor left of the primary has negative coordinates: left -1920 and right 0 give x -1920
  // and width 1920.
  m.bounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  UINT x = 0, y = 0;
  if (GetDpiForMonitorFn fn = DpiForMonitor(); fn && SUCCEEDED(fn(monitor, kEffectiveDpi, &x, &y))) {
    m.dpi = static_cast<int>(x);
  } else {
    m.dpi = SystemDpi();
  }
  monitors.push_back(m);
  return TRUE;
}

}  // namespace

SaverLayout ReadSaverLayout() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  SaverLayout layout = LayoutSaver(monitors);
  // With no screen laid out, a single primary monitor at the origin, of the system's size, stands
  // in.
  if (layout.screens.empty()) {
    layout = LayoutSaver({{{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, true, SystemDpi()}});
  }
  return layout;
}

}  // namespace nupika::win32
