#include "saver_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paint_plan.h"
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

// A memory DC with a bitmap of its own selected, grown as asked; what was
// selected first goes back before the DC goes.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  int w = 0;
  int h = 0;

  // At least `width` x `height` (exactly, with `exact`), like `target`.
  bool Fit(HDC target, int width, int height, bool exact) {
    if (!dc && !(dc = CreateCompatibleDC(target))) return false;
    if (bitmap && (exact ? width == w && height == h : width <= w && height <= h)) return true;
    const int new_w = exact ? width : std::max(width, w), new_h = exact ? height : std::max(height, h);
    HBITMAP made = CreateCompatibleBitmap(target, new_w, new_h);
    if (!made) return false;
    HGDIOBJ previous = SelectObject(dc, made);
    if (bitmap) {
      DeleteObject(bitmap);
    } else {
      original = previous;
    }
    bitmap = made;
    w = new_w;
    h = new_h;
    return true;
  }
  void Release() {
    if (dc && original) SelectObject(dc, original);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    *this = {};
  }
};

// Everything the saver window owns.
struct SaverWindow {
  SaverWindow(SaverForm& f, SaverLayout& l);

  SaverForm& form;
  SaverLayout& layout;
  HWND hwnd = nullptr;
  TimerSchedule schedule;
  PaintPlan plan;
  // No full-screen bitmap: the plan copies straight to the window but
  // where the pet and the clock meet, which is composed in here first.
  Canvas compose;
  Canvas text;  // the clock's text on black, as the plan last asked it drawn
  HDC picture_dc = nullptr;  // the pet's frame is selected in here to be copied
  HGDIOBJ picture_original = nullptr;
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

// The ink of `text` drawn in the font selected into `dc` with its top-left
// at the origin: the text drawn white on a black scratch bitmap with room
// all round, and the bounds of every pixel it lit. The face's reported
// widths cannot be trusted for this: a face standing in for the one asked
// for (Wine's IPAGothic for Times New Roman in a Japanese locale) is
// slanted and emboldened by the system, whose ink reaches past them.
std::optional<PixelRect> DrawnInk(HDC dc, const std::wstring& text, SIZE extent) {
  // No slant or emboldening reaches a line's height past its cell.
  const int margin = extent.cy;
  const int w = extent.cx + 2 * margin, h = extent.cy + 2 * margin;
  static HBITMAP bitmap = nullptr;
  static void* bits = nullptr;
  static int bitmap_w = 0, bitmap_h = 0;
  if (!bitmap || w > bitmap_w || h > bitmap_h) {
    if (bitmap) DeleteObject(bitmap);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bitmap_w = bitmap ? w : 0;
    bitmap_h = bitmap ? h : 0;
    if (!bitmap) return std::nullopt;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, w, h, BLACKNESS);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, margin, margin, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  GdiFlush();
  SelectObject(dc, previous);
  int left = w, top = h, right = -1, bottom = -1;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * bitmap_w;
    for (int x = 0; x < w; ++x) {
      if ((row[x] & 0xFFFFFF) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return PixelRect{left - margin, top - margin, right - left + 1, bottom - top + 1};
}

// Where the clock's letters fall, from the text's top-left: the text's cell
// and all the ink it draws, in the font the system chose for it.
PixelRect ClockLetters(const std::string& text, const TextFont& text_font, const DeviceScale& scale) {
  // One screen-compatible DC, kept for the process: asked once a second
  // while the clock runs (by the rules and by the text layer: the last
  // answer is kept for the second).
  static HDC dc = CreateCompatibleDC(nullptr);
  static std::string last_text;
  static DeviceScale last_scale;
  static PixelRect last;
  if (!dc) return {};
  if (text == last_text && last_scale == scale && !last.Empty()) return last;
  HGDIOBJ previous = SelectObject(dc, ClockFont(text_font, scale));
  const std::wstring wide = Utf16(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  PixelRect letters;
  if (size.cx > 0 && size.cy > 0) {
    letters = {0, 0, size.cx, size.cy};
    if (const std::optional<PixelRect> ink = DrawnInk(dc, wide, size)) {
      letters = Bounds(letters, *ink);
    } else {
      // No bitmap to draw on: the face's word for it. An italic's last
      // letter leans past its advance, its first may lean before the
      // origin: negative bearings are ink beyond the extent.
      ABC abc{};
      if (GetCharABCWidthsW(dc, wide.back(), wide.back(), &abc) && abc.abcC < 0) letters.w -= abc.abcC;
      if (GetCharABCWidthsW(dc, wide.front(), wide.front(), &abc) && abc.abcA < 0) {
        letters.x += abc.abcA;
        letters.w -= abc.abcA;
      }
    }
  }
  SelectObject(dc, previous);
  last_text = text;
  last_scale = scale;
  last = letters;
  return letters;
}

SaverWindow::SaverWindow(SaverForm& f, SaverLayout& l)
    : form(f), layout(l), plan([&l](const std::string& text, const TextFont& font, int) {
        return ClockLetters(text, font, l.scale);
      }) {}

}  // namespace

TwipRect ClockTextInk(const std::string& text, const TextFont& text_font, const DeviceScale& scale) {
  return ClockInk(ClockLetters(text, text_font, scale), scale);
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

PaintScene Describe(SaverWindow& w) {
  const SaverScene& scene = w.form.Scene();
  const PixelRect drawable{0, 0, w.layout.window.w, w.layout.window.h};  // the window's client area
  const SIZE size = PictureBitmapSize(scene.pet_picture, w.layout.scale);
  if (size.cx <= 0) return {scene, w.layout, drawable, 0, 0, {}};
  return {scene, w.layout, drawable, size.cx, size.cy, PictureBitmapInk(scene.pet_picture, w.layout.scale)};
}

// Draws the clock's text, transparent, with its top-left at `x`, `y` and
// clipped to `clip` (nothing: unclipped).
void DrawClockText(SaverWindow& w, HDC dc, int x, int y, const RECT* clip) {
  const SaverScene& scene = w.form.Scene();
  const std::wstring text = Utf16(scene.clock_text);
  HGDIOBJ previous = SelectObject(dc, ClockFont(scene.clock_font, w.layout.scale));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  SetTextColor(dc, RGB(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b));
  ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  SelectObject(dc, previous);
}

// Carries out the plan's operations on `target`, the window's DC.
void Execute(SaverWindow& w, HDC target, const std::vector<PaintOp>& ops) {
  HDC dc = target;  // where the operations draw: the window, or the compose canvas
  int ox = 0, oy = 0;  // the window position dc's corner stands for
  bool picture_ready = false;
  for (const PaintOp& op : ops) {
    const PixelRect& r = op.to;
    const int x = r.x - ox, y = r.y - oy;
    switch (op.kind) {
      case PaintOp::Kind::Fill:
        PatBlt(dc, x, y, r.w, r.h, BLACKNESS);
        break;
      case PaintOp::Kind::CopyPicture:
        if (!picture_ready) {
          HBITMAP picture = PictureBitmap(w.form.Scene().pet_picture, w.layout.scale);
          if (!w.picture_dc) w.picture_dc = CreateCompatibleDC(target);
          if (!picture || !w.picture_dc) break;
          HGDIOBJ previous = SelectObject(w.picture_dc, picture);
          if (!w.picture_original) w.picture_original = previous;
          picture_ready = true;
        }
        BitBlt(dc, x, y, r.w, r.h, w.picture_dc, op.from_x, op.from_y, SRCCOPY);
        break;
      case PaintOp::Kind::CopyText:
        if (w.text.dc) BitBlt(dc, x, y, r.w, r.h, w.text.dc, op.from_x, op.from_y, SRCCOPY);
        break;
      case PaintOp::Kind::RedrawText:
        if (!w.text.Fit(target, r.w, r.h, true)) break;
        PatBlt(w.text.dc, 0, 0, r.w, r.h, BLACKNESS);
        DrawClockText(w, w.text.dc, 1, 1, nullptr);
        break;
      case PaintOp::Kind::BeginCompose:
        if (!w.compose.Fit(target, r.w, r.h, false)) break;
        dc = w.compose.dc;
        ox = r.x;
        oy = r.y;
        break;
      case PaintOp::Kind::ComposeText: {
        const RECT clip{x, y, x + r.w, y + r.h};
        DrawClockText(w, dc, op.from_x - ox, op.from_y - oy, &clip);
        break;
      }
      case PaintOp::Kind::EndCompose:
        if (dc != target) BitBlt(target, r.x, r.y, r.w, r.h, dc, 0, 0, SRCCOPY);
        dc = target;
        ox = oy = 0;
        break;
    }
  }
}

// Redraws what the last event changed.
void Repaint(SaverWindow& w) {
  const std::vector<TwipRect> damage = w.form.TakeDamage();
  if (damage.empty()) return;
  HDC dc = GetDC(w.hwnd);
  Execute(w, dc, w.plan.Damage(Describe(w), damage));
  ReleaseDC(w.hwnd, dc);
}

void OnPaint(SaverWindow& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  const RECT& p = ps.rcPaint;
  Execute(w, dc, w.plan.Exposed(Describe(w), {p.left, p.top, p.right - p.left, p.bottom - p.top}));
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
  w.form.StageChanged();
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
  w.compose.Release();
  w.text.Release();
  if (w.picture_dc) {
    if (w.picture_original) SelectObject(w.picture_dc, w.picture_original);
    DeleteDC(w.picture_dc);
  }
  w.picture_dc = nullptr;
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
