// Reads the settings dialog of a running nupika.scr back from the window
// system, for the wine tests: a console program run under Wine beside it.
//
//   win32_dialog_probe.exe            the window, its owner, the focus and every control, each
//                                     control named as its element is in the dialog's table
//   win32_dialog_probe.exe messages   "messages <n>": how many message boxes of the dialog show,
//                                     then "says <text>" for each text one of them shows
//   win32_dialog_probe.exe captions   "caption <name> <text width> <room> <weight> <extra ink> <face>"
//                                     for every control with a caption: its text's extent in the
//                                     control's font, the width the control has for it, the
//                                     font's weight, the percent more ink its text leaves than
//                                     at regular weight, and its face. A font handle is the dialog process's own, so
//                                     the font is made here as the dialog makes it, by the
//                                     dialog's own code, from the element table.
//   win32_dialog_probe.exe close      sends the dialog WM_CLOSE, as its close box does
//   win32_dialog_probe.exe move X Y   moves the dialog's outer top-left to X, Y (screen pixels)
//   win32_dialog_probe.exe host       opens a window of its own to own the dialog ("/c:N"),
//                                     prints "host <hwnd decimal>" and keeps it until closed
//
// Except for host, it waits up to ten seconds for the dialog; exit code 1 when there is none.
// One line per fact, UTF-8, fields separated by single blanks.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_fonts.h"
#include "dialog_window.h"
#include "nup_elements.h"

namespace {

constexpr wchar_t kTitle[] = L"ヌピカスクリーンセーバー";
// The dialog's window class; its message boxes share its title.
constexpr wchar_t kClass[] = L"NupikaDialogWindow";
std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(n - 1));
  return utf8;
}

void Line(const std::string& text) {
  const std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The dialog once it is up: shown, and its thread back in its message loop
// (a message sent to it comes back answered), so its focus is set.
HWND FindDialog() {
  for (int i = 0; i < 200; ++i) {
    HWND hwnd = FindWindowW(kClass, kTitle);
    DWORD_PTR answer = 0;
    if (hwnd && IsWindowVisible(hwnd) && SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) {
      return hwnd;
    }
    Sleep(50);
  }
  return nullptr;
}

// The element of the table a control of the dialog stands for; nothing for
// a window that is none of them.
const nupika::DialogElement* ElementOf(HWND control) {
  const std::vector<nupika::DialogElement>& elements = nupika::NupElements();
  const int index = GetDlgCtrlID(control) - nupika::win32::kFirstControlId;
  if (index < 0 || index >= static_cast<int>(elements.size())) return nullptr;
  return &elements[static_cast<std::size_t>(index)];
}

// The element's name, or "id<N>" for a window that stands for none.
std::string NameOf(HWND control) {
  const nupika::DialogElement* element = ElementOf(control);
  return element ? element->name : "id" + std::to_string(GetDlgCtrlID(control));
}

BOOL CALLBACK AddChild(HWND hwnd, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
  return TRUE;
}

void ListAll(HWND dialog) {
  RECT w;
  GetWindowRect(dialog, &w);
  Line("window " + std::to_string(w.left) + " " + std::to_string(w.top) + " " + std::to_string(w.right - w.left) + " " +
       std::to_string(w.bottom - w.top));
  RECT c;
  GetClientRect(dialog, &c);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  Line("client " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(c.right) + " " +
       std::to_string(c.bottom));
  const HWND owner = GetWindow(dialog, GW_OWNER);
  Line("owner " + std::to_string(reinterpret_cast<std::uintptr_t>(owner)));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  std::string focus = "none";
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus &&
      IsChild(dialog, info.hwndFocus)) {
    focus = NameOf(info.hwndFocus);
  }
  Line("focus " + focus);

  std::vector<HWND> children;
  EnumChildWindows(dialog, AddChild, reinterpret_cast<LPARAM>(&children));
  std::sort(children.begin(), children.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  for (HWND child : children) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    RECT r;
    GetWindowRect(child, &r);
    const bool button = lstrcmpiW(name, L"Button") == 0;
    const LRESULT check = button ? SendMessageW(child, BM_GETCHECK, 0, 0) : -1;
    char style[16];
    std::snprintf(style, sizeof style, "%08lx", static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)));
    Line("control " + NameOf(child) + " " + Utf8(name) + " " + std::to_string(r.left - origin.x) + " " +
         std::to_string(r.top - origin.y) + " " + std::to_string(r.right - r.left) + " " +
         std::to_string(r.bottom - r.top) + " " + std::to_string(check) + " " + style);
  }
}

struct MessageCount {
  HWND dialog;
  int count;
  std::vector<std::string> texts;
};

BOOL CALLBACK AddText(HWND hwnd, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (lstrcmpiW(name, L"Static") != 0) return TRUE;
  wchar_t text[1024] = {};
  GetWindowTextW(hwnd, text, 1024);
  if (text[0]) reinterpret_cast<std::vector<std::string>*>(data)->push_back(Utf8(text));
  return TRUE;
}

// The width a control leaves its caption, as the common controls lay
// them out: a box and its gap before a check box's, a frame's inset round
// a button's and a panel's, an edit field's own formatting rectangle.
int CaptionRoom(HWND control, const wchar_t* kind, LONG style, int width, int dpi) {
  if (lstrcmpiW(kind, L"Edit") == 0) {
    RECT r{};
    SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.right - r.left;
  }
  const LONG type = style & BS_TYPEMASK;
  if (type == BS_3STATE || type == BS_AUTO3STATE || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    return width - MulDiv(16, dpi, 96);
  }
  if (type == BS_GROUPBOX) return width - MulDiv(16, dpi, 96);
  return width - MulDiv(6, dpi, 96);
}

// The dark pixels `text` leaves in `font`, drawn black on white in a
// bitmap of its own: a font drawn bold leaves clearly more than its regular
// weight does.
int Ink(HFONT font, const wchar_t* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT all{0, 0, 400, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 2, 2, text, lstrlenW(text));
  GdiFlush();
  int ink = 0;
  const auto* pixel = static_cast<const std::uint32_t*>(bits);
  for (int i = 0; i < 400 * 60; ++i) ink += (pixel[i] & 0xFF) < 128;
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ink;
}

// Percent more ink the look's font leaves than the same face at regular weight.
int ExtraInk(HFONT font, const wchar_t* text) {
  LOGFONTW regular{};
  GetObjectW(font, sizeof regular, &regular);
  regular.lfWeight = FW_NORMAL;
  HFONT plain = CreateFontIndirectW(&regular);
  const int base = Ink(plain, text);
  DeleteObject(plain);
  return base > 0 ? (Ink(font, text) - base) * 100 / base : 0;
}

void ListCaptions(HWND dialog) {
  std::vector<HWND> children;
  EnumChildWindows(dialog, AddChild, reinterpret_cast<LPARAM>(&children));
  std::sort(children.begin(), children.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  for (HWND child : children) {
    const nupika::DialogElement* element = ElementOf(child);
    if (!element) continue;
    wchar_t text[512] = {};
    SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    if (!text[0]) continue;
    wchar_t kind[64] = {};
    GetClassNameW(child, kind, 64);
    RECT r;
    GetWindowRect(child, &r);
    HDC dc = GetDC(child);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = nupika::win32::CreateLookFont(element->font, nupika::DeviceScale(dpi));
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(child, dc);
    const int room = CaptionRoom(child, kind, GetWindowLongW(child, GWL_STYLE), r.right - r.left, dpi);
    const int extra_ink = ExtraInk(font, text);
    DeleteObject(font);
    Line("caption " + std::string(element->name) + " " + std::to_string(extent.cx) + " " + std::to_string(room) + " " +
         std::to_string(metrics.tmWeight) + " " + std::to_string(extra_ink) + " " + Utf8(face));
  }
}

// Message boxes are windows of the dialog class with the dialog's title.
BOOL CALLBACK CountMessage(HWND hwnd, LPARAM data) {
  auto& m = *reinterpret_cast<MessageCount*>(data);
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(hwnd, name, 64);
  GetWindowTextW(hwnd, title, 64);
  if (hwnd != m.dialog && IsWindowVisible(hwnd) && lstrcmpW(name, L"#32770") == 0 && lstrcmpW(title, kTitle) == 0) {
    ++m.count;
    EnumChildWindows(hwnd, AddText, reinterpret_cast<LPARAM>(&m.texts));
  }
  return TRUE;
}

// A plain top-level window standing in for the display settings that pass
// their own window to the configure command.
int Host() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = L"NupikaProbeHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"probe host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                              nullptr, wc.hInstance, nullptr);
  if (!host) return 1;
  Line("host " + std::to_string(reinterpret_cast<std::uintptr_t>(host)));
  MSG msg;
  while (IsWindow(host) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_CLOSE) break;
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"host") return Host();
  const HWND dialog = FindDialog();
  if (!dialog) {
    Line("no dialog");
    return 1;
  }
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what == L"messages") {
    MessageCount m{dialog, 0, {}};
    EnumWindows(CountMessage, reinterpret_cast<LPARAM>(&m));
    Line("messages " + std::to_string(m.count));
    for (const std::string& text : m.texts) {
      std::string one_line = text;
      for (char& c : one_line) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      Line("says " + one_line);
    }
    return 0;
  }
  if (what == L"captions") {
    ListCaptions(dialog);
    return 0;
  }
  if (what == L"close") return PostMessageW(dialog, WM_CLOSE, 0, 0) ? 0 : 1;
  if (what == L"move" && argc > 3) {
    return SetWindowPos(dialog, nullptr, _wtoi(argv[2]), _wtoi(argv[3]), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
  }
  ListAll(dialog);
  return 0;
}
