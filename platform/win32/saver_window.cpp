#include "saver_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "picture_cache.h"
#include "resource.h"
#include "text.h"
#include "timer_schedule.h"

namespace nupika::win32 {

namespace {

constexpr wchar_t kClassName[] = L"NupikaSaverWindow";
// The one window timer: it wakes the saver when the schedule says.
constexpr UINT_PTR kWakeTimerId = 1;

// Everything the saver window owns.
struct SaverWindow {
  explicit SaverWindow(SaverForm& f) : form(f) {}

  SaverForm& form;
  HWND hwnd = nullptr;
  std::vector<Timer*> timers;
  TimerSchedule schedule;
  // The off-screen surface each area is drawn on before it is copied to
  // the window; grown to the largest area so far.
  HDC buffer_dc = nullptr;
  HBITMAP buffer = nullptr;
  HGDIOBJ buffer_original = nullptr;
  int buffer_w = 0;
  int buffer_h = 0;
  HDC picture_dc = nullptr;  // the pet's frame is selected in here to be copied
  HFONT clock_font = nullptr;
};

HFONT CreateClockFont() {
  // 36 point at the 96 dpi the twips are reckoned at.
  return CreateFontW(-MulDiv(36, 96, 72), 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_ROMAN,
                     L"Times New Roman");
}

TimerSchedule::Ms Now() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void PlanWake(SaverWindow& w) {
  const std::optional<TimerSchedule::Ms> wake = w.schedule.PlanWake();
  if (!wake) {
    KillTimer(w.hwnd, kWakeTimerId);
    return;
  }
  const double wait = std::ceil(std::max(0.0, *wake - Now()));
  SetTimer(w.hwnd, kWakeTimerId, static_cast<UINT>(wait), nullptr);
}

void WatchTimers(SaverWindow& w) {
  w.timers = w.form.Timers();
  for (Timer* timer : w.timers) {
    timer->Watch([&w, timer] {
      w.schedule.Restart(*timer, Now());
      PlanWake(w);
    });
    w.schedule.Restart(*timer, Now());
  }
  PlanWake(w);
}

void UnwatchTimers(SaverWindow& w) {
  for (Timer* timer : w.timers) timer->Watch(nullptr);
}

bool EnsureBuffer(SaverWindow& w, HDC target, int width, int height) {
  if (!w.buffer_dc) {
    w.buffer_dc = CreateCompatibleDC(target);
    w.picture_dc = CreateCompatibleDC(target);
    if (!w.buffer_dc || !w.picture_dc) return false;
  }
  if (w.buffer && width <= w.buffer_w && height <= w.buffer_h) return true;
  const int new_w = std::max(width, w.buffer_w);
  const int new_h = std::max(height, w.buffer_h);
  HBITMAP bigger = CreateCompatibleBitmap(target, new_w, new_h);
  if (!bigger) return false;
  HGDIOBJ previous = SelectObject(w.buffer_dc, bigger);
  if (w.buffer) {
    DeleteObject(w.buffer);
  } else {
    w.buffer_original = previous;
  }
  w.buffer = bigger;
  w.buffer_w = new_w;
  w.buffer_h = new_h;
  return true;
}

// Draws the window's area `area` with its top-left corner at dc's origin.
void DrawScene(SaverWindow& w, HDC dc, const RECT& area) {
  const RECT all{0, 0, area.right - area.left, area.bottom - area.top};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  const SaverScene& scene = w.form.Scene();
  if (HBITMAP picture = PictureBitmap(scene.pet_picture)) {
    const SIZE size = PictureBitmapSize(scene.pet_picture);
    HGDIOBJ previous = SelectObject(w.picture_dc, picture);
    BitBlt(dc, ToPixels(scene.pet.left) - area.left, ToPixels(scene.pet.top) - area.top, size.cx, size.cy,
           w.picture_dc, 0, 0, SRCCOPY);
    SelectObject(w.picture_dc, previous);
  }

  if (scene.clock_colour && !scene.clock_text.empty()) {
    const PixelRect c = ToPixels(scene.clock);
    const RECT clip{c.x - area.left, c.y - area.top, c.x + c.w - area.left, c.y + c.h - area.top};
    const std::wstring text = Utf16(scene.clock_text);
    HGDIOBJ previous = SelectObject(dc, w.clock_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    SetTextColor(dc, RGB(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b));
    ExtTextOutW(dc, ToPixels(scene.clock.left) - area.left, ToPixels(scene.clock.top) - area.top, ETO_CLIPPED,
                &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, previous);
  }
}

// Draws `area` of the window off screen, then copies it over in one piece
// so nothing flickers.
void PaintArea(SaverWindow& w, HDC target, RECT area) {
  RECT client;
  GetClientRect(w.hwnd, &client);
  if (!IntersectRect(&area, &area, &client)) return;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (!EnsureBuffer(w, target, width, height)) return;
  DrawScene(w, w.buffer_dc, area);
  BitBlt(target, area.left, area.top, width, height, w.buffer_dc, 0, 0, SRCCOPY);
}

// Redraws what the last event changed, each rectangle on its own.
void Repaint(SaverWindow& w) {
  const std::vector<TwipRect> damage = w.form.TakeDamage();
  if (damage.empty()) return;
  HDC dc = GetDC(w.hwnd);
  for (const TwipRect& r : damage) {
    const PixelRect p = ToPixels(r);
    PaintArea(w, dc, RECT{p.x, p.y, p.x + p.w, p.y + p.h});
  }
  ReleaseDC(w.hwnd, dc);
}

void OnPaint(SaverWindow& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  PaintArea(w, dc, ps.rcPaint);
  EndPaint(w.hwnd, &ps);
}

void OnTimer(SaverWindow& w, UINT_PTR id) {
  if (id != kWakeTimerId) return;
  w.schedule.RunDue(Now(), [&w](Timer& timer) { w.form.TimerTick(timer); });
  PlanWake(w);
}

float Twips(int pixels) { return static_cast<float>(pixels) * kTwipsPerPixel; }

LRESULT CALLBACK SaverWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* w = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);

  const float x = Twips(GET_X_LPARAM(lparam));
  const float y = Twips(GET_Y_LPARAM(lparam));
  switch (message) {
    case WM_TIMER:
      OnTimer(*w, wparam);
      break;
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
      OnPaint(*w);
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
  Repaint(*w);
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
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::wstring SaverName(HINSTANCE instance) {
  const wchar_t* text = nullptr;
  // A length of 0 asks for a read-only pointer into the resource itself.
  const int n = LoadStringW(instance, IDS_SAVER_NAME, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

void ReleaseDrawing(SaverWindow& w) {
  if (w.buffer_dc) {
    if (w.buffer_original) SelectObject(w.buffer_dc, w.buffer_original);
    DeleteDC(w.buffer_dc);
  }
  if (w.buffer) DeleteObject(w.buffer);
  if (w.picture_dc) DeleteDC(w.picture_dc);
  if (w.clock_font) DeleteObject(w.clock_font);
}

}  // namespace

void RunSaverWindow(HINSTANCE instance, SaverForm& form) {
  if (!RegisterSaverClass(instance)) return;
  SaverWindow w(form);
  w.clock_font = CreateClockFont();
  // Topmost over the whole primary screen; a tool window has no taskbar button.
  const std::wstring title = SaverName(instance);
  w.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, title.c_str(), WS_POPUP, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                           instance, &w);
  if (!w.hwnd) {
    ReleaseDrawing(w);
    return;
  }
  // Loaded before it is first seen: the pointer goes, the pet and the clock take their places.
  form.Load();
  WatchTimers(w);
  ShowWindow(w.hwnd, SW_SHOW);
  SetForegroundWindow(w.hwnd);
  SetFocus(w.hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnwatchTimers(w);
  ReleaseDrawing(w);
}

}  // namespace nupika::win32
