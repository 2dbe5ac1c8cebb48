// What drawing at the saver's pace costs any Win32 program on this machine
// (under Wine: the program, the prefix's processes and the X server): a
// bare top-most popup over the whole screen that, every 70 ms, blackens the
// band behind a square picture and copies the picture one step on, as the
// walking pet's frame does (50 twips across, 20 down, at the display's
// scale). With --clock it also moves a clock-sized box (2655 x 735 twips)
// left at the scrolling clock's pace, 10 twips a 60 ms tick, copying it
// wherever it reaches a new pixel and blackening the column it left.
// Nothing else: no rules, no text, no off-screen surface of its own. Runs
// until it is killed; the benchmark reads its CPU time beside the saver's.
//   win32_floor [--clock]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr UINT_PTR kPetTimer = 1, kClockTimer = 2;
constexpr UINT kStepMs = 70, kClockTickMs = 60;
constexpr double kStepX = 50, kStepY = 20, kClockStepTwips = 10, kClockW = 2655, kClockH = 735;

struct Floor {
  int sw = 0, sh = 0;
  double tpp = 15;  // twips to a pixel
  HDC memory = nullptr;
  HBITMAP picture = nullptr, box = nullptr;
  int size = 100;
  double pet_x = 0, pet_y = 0;     // twips
  int shown_x = -1, shown_y = -1;  // pixels; -1: not drawn yet
  bool clock = false;
  int box_w = 0, box_h = 0, box_y = 0, box_x = -1;
  ULONGLONG start = 0;
};

Floor floor_state;

int Px(double twips) { return static_cast<int>(std::lround(twips / floor_state.tpp)); }

HBITMAP Filled(HDC screen, int w, int h, COLORREF colour) {
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ previous = SelectObject(floor_state.memory, b);
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT all{0, 0, w, h};
  FillRect(floor_state.memory, &all, brush);
  DeleteObject(brush);
  SelectObject(floor_state.memory, previous);
  return b;
}

void Black(HDC dc, int x, int y, int w, int h) {
  if (w > 0 && h > 0) PatBlt(dc, x, y, w, h, BLACKNESS);
}

void Copy(HDC dc, HBITMAP bitmap, int x, int y, int w, int h) {
  HGDIOBJ previous = SelectObject(floor_state.memory, bitmap);
  BitBlt(dc, x, y, w, h, floor_state.memory, 0, 0, SRCCOPY);
  SelectObject(floor_state.memory, previous);
}

void PetStep(HDC dc) {
  Floor& f = floor_state;
  // Left and down, back to the start before the edges, as the pet walks.
  f.pet_x -= kStepX;
  f.pet_y += kStepY;
  if (Px(f.pet_x) < f.size) f.pet_x = f.sw / 2 * f.tpp;
  if (Px(f.pet_y) > f.sh - 2 * f.size) f.pet_y = f.sh / 4 * f.tpp;
  const int x = Px(f.pet_x), y = Px(f.pet_y);
  if (f.shown_x >= 0) {
    // The old place less the new: a band on the right and one on top when
    // it stepped left and down, the whole of it when it jumped back.
    if (x < f.shown_x && y > f.shown_y && f.shown_x - x < f.size && y - f.shown_y < f.size) {
      Black(dc, x + f.size, f.shown_y, f.shown_x - x, f.size);
      Black(dc, f.shown_x, f.shown_y, x + f.size - f.shown_x, y - f.shown_y);
    } else {
      Black(dc, f.shown_x, f.shown_y, f.size, f.size);
    }
  }
  Copy(dc, f.picture, x, y, f.size, f.size);
  f.shown_x = x;
  f.shown_y = y;
}

void ClockTick(HDC dc) {
  Floor& f = floor_state;
  // Right to left across the screen's right half, again and again.
  const double ticks = std::floor(static_cast<double>(GetTickCount64() - f.start) / kClockTickMs);
  const double twips = std::fmod(ticks * kClockStepTwips, f.sw / 2 * f.tpp);
  const int bx = f.sw - f.box_w - Px(twips);
  if (bx == f.box_x) return;
  if (f.box_x > bx) {
    Black(dc, bx + f.box_w, f.box_y, f.box_x - bx, f.box_h);
  } else if (f.box_x >= 0) {
    Black(dc, f.box_x, f.box_y, f.box_w, f.box_h);  // wrapped round
  }
  Copy(dc, f.box, bx, f.box_y, f.box_w, f.box_h);
  f.box_x = bx;
}

LRESULT CALLBACK FloorProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER: {
      HDC dc = GetDC(hwnd);
      if (wparam == kPetTimer) PetStep(dc);
      if (wparam == kClockTimer) ClockTick(dc);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command, int) {
  // Drawn at the display's own scale, as the saver is.
  SetProcessDPIAware();
  Floor& f = floor_state;
  f.clock = std::wcsstr(command, L"--clock") != nullptr;
  f.sw = GetSystemMetrics(SM_CXSCREEN);
  f.sh = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  f.tpp = 1440.0 / (dpi > 0 ? dpi : 96);
  f.size = static_cast<int>(std::lround(100.0 * 15 / f.tpp));
  f.memory = CreateCompatibleDC(screen);
  f.picture = Filled(screen, f.size, f.size, RGB(0xc0, 0x80, 0x60));
  if (f.clock) {
    f.box_w = static_cast<int>(std::ceil(kClockW / f.tpp));
    f.box_h = static_cast<int>(std::ceil(kClockH / f.tpp));
    f.box_y = f.sh / 2;
    f.box = Filled(screen, f.box_w, f.box_h, RGB(0x60, 0xc0, 0xff));
  }
  ReleaseDC(nullptr, screen);
  f.pet_x = f.sw / 2 * f.tpp;
  f.pet_y = f.sh / 4 * f.tpp;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FloorProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"NupikaWin32Floor";
  if (!RegisterClassExW(&wc)) return 2;
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"floor", WS_POPUP, 0, 0, f.sw, f.sh, nullptr, nullptr,
                              instance, nullptr);
  if (!hwnd) return 2;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  f.start = GetTickCount64();
  SetTimer(hwnd, kPetTimer, kStepMs, nullptr);
  if (f.clock) SetTimer(hwnd, kClockTimer, kClockTickMs, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
