#include "saver_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "picture_cache.h"
#include "resource.h"
#include "screens.h"
#include "text.h"
#include "timer_schedule.h"

namespace nupika::win32 {

namespace {

constexpr wchar_t kClassName[] = L"NupikaSaverWindow";
// The hidden owner's class: a class of the program's own, since for a
// system class the manifest's common controls would load, with their theme.
constexpr wchar_t kOwnerClassName[] = L"NupikaSaverOwner";
// The one window timer: it wakes the saver when the schedule says.
constexpr UINT_PTR kWakeTimerId = 1;

// Everything the saver window owns.
struct SaverWindow {
  SaverWindow(SaverForm& f, SaverLayout& l) : form(f), layout(l) {}

  SaverForm& form;
  SaverLayout& layout;
  HWND hwnd = nullptr;
  TimerSchedule schedule;
  // The off-screen surface each area is drawn on before it is copied to
  // the window; grown to the largest area so far.
  HDC buffer_dc = nullptr;
  HBITMAP buffer = nullptr;
  HGDIOBJ buffer_original = nullptr;
  int buffer_w = 0;
  int buffer_h = 0;
  HDC picture_dc = nullptr;  // the pet's frame is selected in here to be copied
};

HFONT CreateClockFont(const TextFont& font, const DeviceScale& scale) {
  // Windows has the first face; its font mapping stands in for the rest.
  return CreateFontW(-scale.PointsToPixels(font.points), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_ROMAN, Utf16(font.families.empty() ? "" : font.families[0]).c_str());
}

// The clock's font at `scale`, made once and kept for the process: the
// clock has one font, which its drawing and its measuring both use.
HFONT ClockFont(const TextFont& text_font, const DeviceScale& scale) {
  static HFONT font = nullptr;
  static DeviceScale font_scale;
  if (!font || !(font_scale == scale)) {
    if (font) DeleteObject(font);
    font = CreateClockFont(text_font, scale);
    font_scale = scale;
  }
  return font;
}

}  // namespace

TwipRect ClockTextInk(const std::string& text, const TextFont& text_font, const DeviceScale& scale) {
  // One screen-compatible DC, kept for the process: asked once a second
  // while the clock runs.
  static HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return {};
  HGDIOBJ previous = SelectObject(dc, ClockFont(text_font, scale));
  const std::wstring wide = Utf16(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  // An italic's last letter leans past its advance: its negative right
  // bearing is ink beyond the extent.
  int overhang = 0;
  ABC abc{};
  if (!wide.empty() && GetCharABCWidthsW(dc, wide.back(), wide.back(), &abc) && abc.abcC < 0) overhang = -abc.abcC;
  SelectObject(dc, previous);
  // A pixel to spare all round for the softened edges.
  return {scale.ToTwips(-1), scale.ToTwips(-1), scale.ToTwips(size.cx + overhang + 2), scale.ToTwips(size.cy + 2)};
}

namespace {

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
  const SaverLayout& layout = w.layout;
  if (HBITMAP picture = PictureBitmap(scene.pet_picture, layout.scale)) {
    const SIZE size = PictureBitmapSize(scene.pet_picture, layout.scale);
    HGDIOBJ previous = SelectObject(w.picture_dc, picture);
    BitBlt(dc, layout.WindowX(scene.pet.left) - area.left, layout.WindowY(scene.pet.top) - area.top, size.cx,
           size.cy, w.picture_dc, 0, 0, SRCCOPY);
    SelectObject(w.picture_dc, previous);
  }

  if (scene.ClockShown()) {
    const PixelRect c = layout.ToWindow(scene.clock);
    const RECT clip{c.x - area.left, c.y - area.top, c.x + c.w - area.left, c.y + c.h - area.top};
    const std::wstring text = Utf16(scene.clock_text);
    HGDIOBJ previous = SelectObject(dc, ClockFont(scene.clock_font, layout.scale));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    SetTextColor(dc, RGB(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b));
    ExtTextOutW(dc, layout.WindowX(scene.clock.left) - area.left, layout.WindowY(scene.clock.top) - area.top,
                ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, previous);
  }
}

// Draws `area` of the stage off screen, then copies it over in one piece
// so nothing flickers. The scene never reaches past the stage onto another
// monitor.
void PaintArea(SaverWindow& w, HDC target, RECT area) {
  const PixelRect& s = w.layout.stage;
  const RECT stage{s.x, s.y, s.x + s.w, s.y + s.h};
  if (!IntersectRect(&area, &area, &stage)) return;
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
    const PixelRect p = w.layout.ToWindow(r);
    PaintArea(w, dc, RECT{p.x, p.y, p.x + p.w, p.y + p.h});
  }
  ReleaseDC(w.hwnd, dc);
}

void OnPaint(SaverWindow& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  // The other monitors are plain black; the stage is drawn like any damage.
  const PixelRect& s = w.layout.stage;
  HRGN black = CreateRectRgnIndirect(&ps.rcPaint);
  HRGN stage = CreateRectRgn(s.x, s.y, s.x + s.w, s.y + s.h);
  CombineRgn(black, black, stage, RGN_DIFF);
  FillRgn(dc, black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteObject(stage);
  DeleteObject(black);
  PaintArea(w, dc, ps.rcPaint);
  EndPaint(w.hwnd, &ps);
}

// Sends what has been drawn to the display now. Wine sends a wake's drawing
// as one rectangle around all of it, when the thread next looks for a
// message and finds none; looking for one is how to send it sooner.
void SendDrawing() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
}

void OnTimer(SaverWindow& w, UINT_PTR id) {
  if (id != kWakeTimerId) return;
  // Each tick is drawn and sent on its own: the pet's step and the clock's
  // sharing a wake would otherwise go out as one rectangle spanning the
  // screen between them.
  bool drawn = false;
  w.schedule.RunDue(Now(), [&w, &drawn](Timer& timer) {
    if (drawn) SendDrawing();
    w.form.TimerTick(timer);
    Repaint(w);
    drawn = true;
  });
  PlanWake(w);
}

// The displays changed (a resolution, a monitor, a scale): cover them anew
// and draw everything again. The rules read the new stage at their next
// step; until then the scene stands where it stood, on the new stage.
void OnDisplaysChanged(SaverWindow& w) {
  w.layout = ReadSaverLayout();
  const PixelRect& r = w.layout.window;
  SetWindowPos(w.hwnd, HWND_TOPMOST, r.x, r.y, r.w, r.h, SWP_NOACTIVATE);
  InvalidateRect(w.hwnd, nullptr, FALSE);
}

LRESULT CALLBACK SaverWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = WindowObject<SaverWindow>(hwnd, message, lparam);
  if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);

  const float x = w->layout.StageX(GET_X_LPARAM(lparam));
  const float y = w->layout.StageY(GET_Y_LPARAM(lparam));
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

void ReleaseDrawing(SaverWindow& w) {
  if (w.buffer_dc) {
    if (w.buffer_original) SelectObject(w.buffer_dc, w.buffer_original);
    DeleteDC(w.buffer_dc);
  }
  if (w.buffer) DeleteObject(w.buffer);
  if (w.picture_dc) DeleteDC(w.picture_dc);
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
  w.hwnd = CreateWindowExW(WS_EX_TOPMOST, kClassName, title.c_str(), WS_POPUP, r.x, r.y, r.w,
                           r.h, owner, nullptr, instance, &w);
  if (!w.hwnd) {
    ReleaseDrawing(w);
    if (owner) DestroyWindow(owner);
    return;
  }
  // Loaded before it is first seen: the pointer goes, the pet and the clock take their places.
  form.Load();
  w.schedule.Drive(form, Now, [&w] { PlanWake(w); });
  ShowWindow(w.hwnd, SW_SHOW);
  // The keyboard is the saver's, as for a saver the system starts: under a
  // window manager the focus would otherwise stay on the manager's window,
  // and keys would not end it.
  SetForegroundWindow(w.hwnd);
  SetActiveWindow(w.hwnd);
  SetFocus(w.hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ReleaseDrawing(w);
  if (owner) DestroyWindow(owner);
}

}  // namespace nupika::win32
