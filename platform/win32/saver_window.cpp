#include "saver_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "picture_cache.h"
#include "resource.h"
#include "scene_painter.h"
#include "screens.h"
#include "timer_schedule.h"
#include "wake_loop.h"

namespace nupika::win32 {

namespace {

constexpr wchar_t kClassName[] = L"NupikaSaverWindow";
// The hidden owner's class: a class of the program's own, since for a
// system class the manifest's common controls would load, with their theme.
constexpr wchar_t kOwnerClassName[] = L"NupikaSaverOwner";

TimerSchedule::Ms Now() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Sends what has been drawn to the display now. Wine sends a wake's drawing
// as one rectangle around all of it, when the thread next looks for a
// message and finds none; looking for one is how to send it sooner.
void SendDrawing() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
}

// Everything the saver window owns, and its steps of the wake loop: the
// thread's messages are read, and waited for until the schedule's wakeup.
struct SaverWindow final : WakeBackend {
  SaverWindow(SaverForm& f, SaverLayout& l) : form(f), layout(l), painter(f, l) {}

  bool Dispatch() override {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return false;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return true;
  }
  // Each tick is drawn and sent on its own: the pet's step and the clock's
  // sharing a wake would otherwise go out as one rectangle spanning the
  // screen between them.
  void BetweenTicks() override {
    Repaint();
    SendDrawing();
  }
  void Repaint() override { painter.PaintDamage(hwnd); }
  // Once the window is painted: the time before the first step is idle.
  bool FrameWaiting() const override { return painted && !pictures_ready; }
  void PrepareFrame() override { pictures_ready = !PrepareNextPetPicture(layout.scale); }
  bool Wait(std::optional<TimerSchedule::Ms> until) override {
    const DWORD wait = until ? static_cast<DWORD>(std::ceil(std::max(0.0, *until - Now()))) : INFINITE;
    // The system's timeouts keep a clock of their own, a hair ahead of the
    // performance counter at times.
    return MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT;
  }

  SaverForm& form;
  SaverLayout& layout;
  HWND hwnd = nullptr;
  TimerSchedule schedule;
  ScenePainter painter;
  bool painted = false;
  bool pictures_ready = false;
};

// The displays changed (a resolution, a monitor, a scale): cover them anew
// and draw everything again. The rules read the new stage at their next
// step; until then the scene stands where it stood, on the new stage.
void OnDisplaysChanged(SaverWindow& w) {
  w.layout = ReadSaverLayout();
  const PixelRect& r = w.layout.window;
  SetWindowPos(w.hwnd, HWND_TOPMOST, r.x, r.y, r.w, r.h, SWP_NOACTIVATE);
  w.form.StageChanged();
  InvalidateRect(w.hwnd, nullptr, FALSE);
}

LRESULT CALLBACK SaverWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = WindowObject<SaverWindow>(hwnd, message, lparam);
  if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);

  const float x = w->layout.StageX(GET_X_LPARAM(lparam));
  const float y = w->layout.StageY(GET_Y_LPARAM(lparam));
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      w->form.KeyDown();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetCapture(hwnd);
      w->form.MouseDown(x, y);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ReleaseCapture();
      w->form.MouseUp(x, y);
      break;
    case WM_MOUSEMOVE:
      w->form.MouseMove(x, y);
      break;
    case WM_SETCURSOR:
      // No pointer over the saver; the display counter governs the rest.
      if (LOWORD(lparam) != HTCLIENT) return DefWindowProcW(hwnd, message, wparam, lparam);
      SetCursor(nullptr);
      return TRUE;
    case WM_PAINT:
      w->painter.PaintExposed(hwnd);
      w->painted = true;
      return 0;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      // Not the size Windows suggests for a new dpi: the window covers the
      // monitors whatever their scale.
      OnDisplaysChanged(*w);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting draws the black itself
    case WM_CLOSE:
      w->form.Close();  // ends the program with the pointer given back
      return 0;
    case WM_ENDSESSION:
      if (wparam) w->form.Close();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  w->Repaint();
  return 0;
}

bool RegisterSaverClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SaverWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_NUPIKA));
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSEXW owner{};
  owner.cbSize = sizeof owner;
  owner.lpfnWndProc = DefWindowProcW;
  owner.hInstance = instance;
  owner.lpszClassName = kOwnerClassName;
  return RegisterClassExW(&owner) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::wstring SaverName(HINSTANCE instance) {
  const wchar_t* text = nullptr;
  // A length of 0 asks for a read-only pointer into the resource itself.
  const int n = LoadStringW(instance, IDS_SAVER_NAME, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

}  // namespace

void RunSaverWindow(HINSTANCE instance, SaverForm& form, SaverLayout& layout) {
  if (!RegisterSaverClass(instance)) return;
  SaverWindow w(form, layout);
  // Topmost over every monitor. An owned window has no taskbar button; a
  // tool window would have none either, but window managers on Linux (where
  // Wine runs it) then never give it the keyboard, and keys would not end it.
  const std::wstring title = SaverName(instance);
  const PixelRect& r = layout.window;
  HWND owner = CreateWindowExW(0, kOwnerClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  w.hwnd = CreateWindowExW(WS_EX_TOPMOST, kClassName, title.c_str(), WS_POPUP, r.x, r.y, r.w, r.h, owner, nullptr,
                           instance, &w);
  if (!w.hwnd) {
    if (owner) DestroyWindow(owner);
    return;
  }
  // Loaded before it is first seen: the pointer goes, the pet and the clock take their places.
  form.Load();
  w.schedule.Drive(form, Now, [] {});  // the loop asks the schedule at every turn
  ShowWindow(w.hwnd, SW_SHOW);
  // The keyboard is the saver's, as for a saver the system starts: under a
  // window manager the focus would otherwise stay on the manager's window,
  // and keys would not end it.
  SetForegroundWindow(w.hwnd);
  SetActiveWindow(w.hwnd);
  SetFocus(w.hwnd);

  RunWakeLoop(form, w.schedule, w, Now);
  if (owner) DestroyWindow(owner);
}

}  // namespace nupika::win32
