/*
 * Shows a modal message with one button in the dialog's own font, built from an empty in-memory
 * template. ShowMessageBox gathers texts, owner, scale and font in a Message on its stack and
 * passes its address through the dialog call; MessageProc receives it once, at WM_INITDIALOG, and
 * has LayOutMessage create, size and place everything before the box appears. The call returns
 * only after the box is gone, so the Message and its font outlive the controls using them.
 */
#include "message_box.h"

#include <algorithm>

#include "dialog_fonts.h"
#include "dialog_look.h"
#include "dialog_window_rules.h"
#include "text.h"

namespace nupika::win32 {

namespace {

struct Message {
  std::wstring title;
  std::wstring text;
  HWND owner = nullptr;
  DeviceScale scale;
  HFONT font = nullptr;
};

// Lays the message out in the dialog's font once the box is made: the text
// no wider than a third of the screen or 360 pixels at 96 dpi, whichever
// is more, the button under it, the box over the middle of the dialog and
// on its monitor.
void LayOutMessage(HWND box, const Message& m) {
  SetWindowTextW(box, m.title.c_str());
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const int margin = m.scale.ToPixels(180);
  // On a screen 1920 pixels wide a third is 640, which beats 360 at 96 dpi.
  const int widest = std::max(m.scale.ToPixels(5400), GetSystemMetrics(SM_CXSCREEN) / 3);
  RECT measured{0, 0, widest, 0};
  HDC dc = GetDC(box);
  HGDIOBJ previous = SelectObject(dc, m.font);
  // DT_CALCRECT draws nothing: it shrinks or widens the right edge to the longest line and sets
  // the bottom to the wrapped height.
  DrawTextW(dc, m.text.c_str(), static_cast<int>(m.text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(box, dc);
  const int button_w = m.scale.ToPixels(1400), button_h = m.scale.ToPixels(375);
  const int client_w = std::max<int>(measured.right, button_w) + 2 * margin;
  // Three margins: above the text, between text and button, and below the button. At 96 dpi a
  // margin is 12 pixels and the button 25 high, so text 40 high gives 40 + 25 + 36 = 101.
  const int client_h = measured.bottom + button_h + 3 * margin;

  const HWND label = CreateWindowExW(0, L"STATIC", m.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                     margin, margin, measured.right, measured.bottom, box, nullptr, instance, nullptr);
  const HWND button = CreateWindowExW(0, L"BUTTON", Utf16(kMessageCloseCaption).c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, (client_w - button_w) / 2,
                                      measured.bottom + 2 * margin, button_w, button_h, box,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
  for (HWND control : {label, button}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m.font), FALSE);

  RECT outer{0, 0, client_w, client_h};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
  const int outer_w = outer.right - outer.left, outer_h = outer.bottom - outer.top;
  // Without an owner, the primary screen is both what the box is centred over and what bounds it.
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT area = over;
  if (m.owner) {
    GetWindowRect(m.owner, &over);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(m.owner, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
  }
  const auto pixels = [](const RECT& r) { return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top}; };
  const PixelRect place = MessagePlace(pixels(over), outer_w, outer_h, pixels(area));
  SetWindowPos(box, nullptr, place.x, place.y, outer_w, outer_h, SWP_NOZORDER);
  SetFocus(button);
}

INT_PTR CALLBACK MessageProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      LayOutMessage(box, *reinterpret_cast<const Message*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // The dialog manager sends IDOK for Enter and IDCANCEL for Escape or the title bar's close.
      // Both end with IDOK, which is nonzero and so cannot be mistaken for a failure by
      // ShowMessageBox.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(box, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowMessageBox(HWND owner, const DeviceScale& scale, const std::string& title, const std::string& text) {
  Message m;
  m.title = Utf16(title);
  m.text = Utf16(text);
  m.owner = owner;
  m.scale = scale;
  m.font = CreateLookFont(ElementFont::Dialog, m.scale);
  // A template of no controls, no menu, the standard class and no title:
  // the box is filled in when it is made.
  struct alignas(DWORD) Template {
    DLGTEMPLATE head;
    // These three words must directly follow the header, where the system reads them; zero in each
    // means none or default.
    WORD menu, window_class, title;
  } box{};
  box.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const INT_PTR shown =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &box.head, m.owner, MessageProc, reinterpret_cast<LPARAM>(&m));
  // Both values mean the box could not be made, so the plain system box carries the message
  // instead.
  if (shown == -1 || shown == 0) MessageBoxW(m.owner, m.text.c_str(), m.title.c_str(), MB_OK | MB_ICONWARNING);
  DeleteObject(m.font);
}

}  // namespace nupika::win32
