#include "win32_runtime.h"

#include <commctrl.h>

#include <ctime>
#include <utility>

#include "clock_font.h"
#include "dialog_window.h"
#include "picture_cache.h"
#include "saver_window.h"
#include "screens.h"
#include "system_library.h"
#include "text.h"
#include "windows_files.h"

namespace nupika::win32 {

Win32Runtime::Win32Runtime(HINSTANCE instance, std::string command_text)
    : instance_(instance), stage_(ReadSaverLayout), command_text_(std::move(command_text)) {}

bool Win32Runtime::PreviousInstance() {
  // "Local\": one saver per session, as each session has its own desktop.
  instance_mutex_ = CreateMutexW(nullptr, FALSE, L"Local\\NupikaScreenSaver");
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string Win32Runtime::ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: the path is longer than the buffer
  }
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // A drive's root keeps its separator: "C:\", not the drive-relative "C:".
  const bool root = slash > 0 && path[slash - 1] == L':';
  return Utf8(std::wstring_view(path).substr(0, root ? slash + 1 : slash));
}

TwipSize Win32Runtime::StageMetrics() { return stage_.Twips(); }

DeviceScale Win32Runtime::DisplayScale() { return stage_.Scale(); }

namespace {

// The work area of a monitor in desktop pixels, the primary first.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  auto& out = *reinterpret_cast<std::vector<PixelRect>*>(data);
  const RECT& r = info.rcWork;
  const PixelRect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
  out.insert((info.dwFlags & MONITORINFOF_PRIMARY) ? out.begin() : out.end(), area);
  return TRUE;
}

}  // namespace

std::vector<TwipRect> Win32Runtime::WorkAreas() {
  std::vector<PixelRect> pixels;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&pixels));
  // Screen twips at the primary monitor's scale, as the dialog's place is kept.
  const DeviceScale scale = DisplayScale();
  std::vector<TwipRect> areas;
  for (const PixelRect& p : pixels) areas.push_back(scale.ToTwips(p));
  return areas;
}

std::optional<TwipRect> Win32Runtime::TextInk(const std::string& text, const TextFont& font) {
  return ClockTextInk(text, font, stage_.Scale());
}

std::string Win32Runtime::TimeOfDay() {
  return time_of_day_.At(std::time(nullptr), [] {
    // One call into a buffer ample for any time format: sizing it first
    // could race the clock into a longer text ("9:59:59" to "10:00:00").
    wchar_t text[128];
    const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, static_cast<int>(std::size(text)));
    return n > 1 ? Utf8(std::wstring_view(text, static_cast<std::size_t>(n - 1))) : std::string();
  });
}

int Win32Runtime::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

TwipSize Win32Runtime::PictureSize(Picture picture) {
  const DeviceScale scale = stage_.Scale();
  const SIZE size = PictureBitmapSize(picture, scale);
  return scale.ToTwips(size.cx, size.cy);
}

std::unique_ptr<FileSystem> Win32Runtime::Files() { return WindowsFileSystem(); }

std::optional<std::string> Win32Runtime::CodePageText(std::string_view bytes) { return CodePageUtf8(bytes); }

void Win32Runtime::EndProgram() { ExitProcess(0); }

void Win32Runtime::ShowModal(SaverForm& form) { RunSaverWindow(instance_, form, stage_.Layout()); }

namespace {

// Common controls 6 (the manifest asks for them): the themed classes the
// settings dialog's controls are made of. Loaded for the dialog alone: the
// saver has no controls, and the library would bring its theme's pictures
// into the saver's memory for nothing.
void InitDialogControls() {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static const bool done = [] {
    HMODULE library = LoadSystemLibrary(L"comctl32.dll");
    const auto init =
        library ? reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")))
                : nullptr;
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    return init && init(&controls);
  }();
  (void)done;
}

}  // namespace

void Win32Runtime::ShowModal(DialogForm& form) {
  InitDialogControls();
  RunDialogWindow(instance_, form, DisplayScale());
}

void Win32Runtime::ShowMessage(const std::string& title, const std::string& text) { ShowDialogMessage(title, text); }

}  // namespace nupika::win32
