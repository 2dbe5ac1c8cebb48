#include "dialog_window.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialog_fonts.h"
#include "dialog_look.h"
#include "dialog_window_rules.h"
#include "look_fonts.h"
#include "message_box.h"
#include "picture_cache.h"
#include "text.h"

namespace nupika::win32 {

namespace {

constexpr wchar_t kClassName[] = L"NupikaDialogWindow";
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
// A modal frame has no icon in its title bar.
constexpr DWORD kFrameExStyle = WS_EX_DLGMODALFRAME;

// Everything the dialog window owns.
struct DialogWindow {
  explicit DialogWindow(DialogForm& f) : form(f) {}

  DialogForm& form;
  HWND hwnd = nullptr;
  std::vector<HWND> controls;  // one per element, in table order
  HBRUSH background = nullptr;
  COLORREF background_colour = 0;
  LookFonts<HFONT> fonts;
  // Where screen twips (the stored place) are reckoned: the primary
  // monitor's scale; and the scale of the monitor the dialog is on, which
  // its controls and fonts are laid out at.
  DeviceScale screen;
  DeviceScale scale;
  HWND focus_before_deactivation = nullptr;
};

// The dialog that is showing: message boxes are owned by it.
HWND g_dialog = nullptr;

COLORREF ColourOf(Rgb c) { return RGB(c.r, c.g, c.b); }

LookFonts<HFONT> CreateFonts(const DeviceScale& scale) {
  return LookFonts<HFONT>([&scale](ElementFont look) { return CreateLookFont(look, scale); });
}

int ElementOf(const DialogWindow& w, HWND control) {
  for (std::size_t i = 0; i < w.controls.size(); ++i) {
    if (w.controls[i] && w.controls[i] == control) return static_cast<int>(i);
  }
  return -1;
}

HWND ControlOf(const DialogWindow& w, int element) {
  if (element < 0 || element >= static_cast<int>(w.controls.size())) return nullptr;
  return w.controls[static_cast<std::size_t>(element)];
}

// Every check box shows the state the form gives it.
void ShowBoxes(const DialogWindow& w) {
  const std::vector<DialogElement>& elements = w.form.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].kind != ElementKind::CheckBox || !w.controls[i]) continue;
    const int value = w.form.CheckValue(static_cast<int>(i));
    const WPARAM state = value == 1 ? BST_CHECKED : value == 2 ? BST_INDETERMINATE : BST_UNCHECKED;
    SendMessageW(w.controls[i], BM_SETCHECK, state, 0);
  }
}

// The outer window's top-left, in screen twips.
TwipPoint OuterCorner(const DialogWindow& w) {
  RECT r{};
  GetWindowRect(w.hwnd, &r);
  return {w.screen.ToTwips(r.left), w.screen.ToTwips(r.top)};
}

// The white-faced button: its caption centred on its own face colour, a
// raised edge that sinks while it is pressed, and the focus rectangle.
void DrawFacedButton(const DialogWindow& w, const DRAWITEMSTRUCT& item) {
  const int element = ElementOf(w, item.hwndItem);
  if (element < 0) return;
  const DialogElement& e = w.form.Elements()[static_cast<std::size_t>(element)];
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  RECT r = item.rcItem;
  HBRUSH face = CreateSolidBrush(ColourOf(e.face.value_or(Rgb{255, 255, 255})));
  FillRect(item.hDC, &r, face);
  DeleteObject(face);
  DrawEdge(item.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

  RECT caption = r;
  if (pressed) OffsetRect(&caption, 1, 1);
  const std::wstring text = Utf16(e.text);
  HGDIOBJ previous = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(item.hDC, previous);

  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(item.hDC, &focus);
  }
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

void Rescale(DialogWindow& w, const DeviceScale& scale, const RECT* suggested);

LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* w = WindowObject<DialogWindow>(hwnd, message, lparam);
  if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);

  switch (message) {
    case WM_COMMAND: {
      const int element = ElementOf(*w, reinterpret_cast<HWND>(lparam));
      // The form decides every box's state; the native boxes only report clicks.
      if (element >= 0 && HIWORD(wparam) == BN_CLICKED) {
        w->form.Press(element, OuterCorner(*w));
        ShowBoxes(*w);
      }
      return 0;
    }
    case WM_DRAWITEM:
      DrawFacedButton(*w, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      // Panels, boxes and texts stand on the dialog's own colour, never grey.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, w->background_colour);
      return reinterpret_cast<LRESULT>(w->background);
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) w->focus_before_deactivation = focus;
        return 0;
      }
      // Back to the control that had the focus, not to the frame.
      if (w->focus_before_deactivation && IsWindow(w->focus_before_deactivation)) {
        SetFocus(w->focus_before_deactivation);
      } else if (HWND first = ControlOf(*w, w->form.FirstFocus())) {
        SetFocus(first);
      }
      return 0;
    case WM_CLOSE:
      w->form.Close();
      return 0;
    case WM_DPICHANGED:
      // Moved onto a monitor of another dpi: laid out again at its scale.
      Rescale(*w, DeviceScale(LOWORD(wparam)), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

bool RegisterDialogClass(HINSTANCE instance, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DialogWndProc;
  wc.hInstance = instance;
  wc.hIcon = nullptr;  // no icon of its own
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = kClassName;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct NativeControl {
  const wchar_t* class_name;
  DWORD style;
};

NativeControl NativeFor(const DialogElement& e) {
  switch (e.kind) {
    case ElementKind::Panel:
      return {L"BUTTON", BS_GROUPBOX};
    case ElementKind::Picture:
      return {L"STATIC", SS_BITMAP};
    case ElementKind::Text:
      return {L"EDIT", static_cast<DWORD>(ES_LEFT | ES_AUTOHSCROLL | (e.read_only ? ES_READONLY : 0))};
    case ElementKind::CheckBox:
      // Not an automatic box: the form sets every state after a click.
      return {L"BUTTON", BS_3STATE};
    case ElementKind::Button:
      return {L"BUTTON", static_cast<DWORD>(e.face ? BS_OWNERDRAW : BS_PUSHBUTTON)};
  }
  return {L"STATIC", 0};
}

// Every control where the table puts it, in its font, at the dialog's scale.
void LayOut(DialogWindow& w) {
  const std::vector<DialogElement>& elements = w.form.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    HWND control = w.controls[i];
    if (!control) continue;
    const DialogElement& e = elements[i];
    const PixelRect p = w.scale.ToPixels(ClientRect(elements, static_cast<int>(i)));
    SetWindowPos(control, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.fonts.For(e)), TRUE);
    // A borderless text field is a label on the dialog: its text starts at
    // its edge, and the field's whole width is the caption's.
    if (e.kind == ElementKind::Text) SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    if (e.kind == ElementKind::Picture) {
      if (HBITMAP bitmap = PictureBitmap(e.picture, w.scale)) {
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        // A bitmap static takes the bitmap's size: hold it to the table's.
        SetWindowPos(control, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
}

void CreateControls(DialogWindow& w, HINSTANCE instance) {
  const std::vector<DialogElement>& elements = w.form.Elements();
  w.controls.assign(elements.size(), nullptr);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const DialogElement& e = elements[i];
    const NativeControl native = NativeFor(e);
    const std::wstring text = e.kind == ElementKind::Picture ? std::wstring() : Utf16(e.text);
    // Siblings clip each other so the later of two overlapping controls is
    // drawn over the earlier one (InfoPanel over TitlePanel).
    HWND control = CreateWindowExW(
        0, native.class_name, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | native.style, 0, 0, 0, 0, w.hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), instance, nullptr);
    if (!control) continue;
    w.controls[i] = control;
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  LayOut(w);
}

// The window named by the configure command, when there is one.
HWND OwnerWindow(const DialogForm& form) {
  const std::optional<std::uintptr_t> owner = OwnerId<std::uintptr_t>(form.Owner());
  if (!owner) return nullptr;
  HWND hwnd = reinterpret_cast<HWND>(*owner);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The control that has the focus, as an element; -1 when none of ours does.
int FocusedElement(const DialogWindow& w) { return ElementOf(w, GetFocus()); }

PressedKey PressedOf(WPARAM key) {
  switch (key) {
    case VK_TAB:
      return PressedKey::Tab;
    case VK_ESCAPE:
      return PressedKey::Escape;
    case VK_RETURN:
      return PressedKey::Enter;
    case VK_SPACE:
      return PressedKey::Space;
    default:
      return PressedKey::Other;
  }
}

// The form's name for a key going down; a key going down with Alt held
// comes as WM_SYSKEYDOWN.
DialogKey KeyOf(const MSG& msg) {
  return DialogKeyOf(PressedOf(msg.wParam), GetKeyState(VK_SHIFT) < 0, msg.message != WM_KEYDOWN);
}

// A key for the dialog, before the control it is aimed at: true when the
// form spent it.
bool PreviewKey(DialogWindow& w, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if (msg.hwnd != w.hwnd && !IsChild(w.hwnd, msg.hwnd)) return false;
  const KeyEffect effect = w.form.Key(KeyOf(msg), FocusedElement(w));
  return CarryOut(
      effect,
      [&w](int element) {
        if (HWND control = ControlOf(w, element)) SetFocus(control);
      },
      [&w] { ShowBoxes(w); });
}

void ReleaseDrawing(DialogWindow& w) {
  for (HFONT font : w.fonts.All()) {
    if (font) DeleteObject(font);
  }
  w.fonts = {};
}

// GetDpiForWindow and AdjustWindowRectExForDpi (Windows 10 1607 and later),
// looked up at run time so older systems still start.
UINT WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn fn =
      reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return fn ? fn(hwnd) : 0;
}

SIZE OuterSize(const DialogForm& form, const DeviceScale& scale) {
  const TwipSize client = form.ClientSize();
  RECT outer{0, 0, scale.ToPixels(client.width), scale.ToPixels(client.height)};
  using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (!fn || !fn(&outer, kFrameStyle, FALSE, kFrameExStyle, static_cast<UINT>(scale.Dpi()))) {
    AdjustWindowRectEx(&outer, kFrameStyle, FALSE, kFrameExStyle);
  }
  return {outer.right - outer.left, outer.bottom - outer.top};
}

// The dialog on a monitor of another dpi: its fonts, its controls and the
// window itself at the new scale, the window within `suggested` when the
// system suggests a place.
void Rescale(DialogWindow& w, const DeviceScale& scale, const RECT* suggested) {
  if (scale == w.scale && !suggested) return;
  ReleaseDrawing(w);
  w.scale = scale;
  w.fonts = CreateFonts(scale);
  LayOut(w);
  const SIZE outer = OuterSize(w.form, scale);
  RECT at;
  GetWindowRect(w.hwnd, &at);
  if (suggested) at = *suggested;
  SetWindowPos(w.hwnd, nullptr, at.left, at.top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void RunDialogWindow(HINSTANCE instance, DialogForm& form, const DeviceScale& screen) {
  DialogWindow w(form);
  w.screen = w.scale = screen;
  w.background_colour = ColourOf(form.Background());
  // The class keeps the brush for as long as the process lives.
  w.background = CreateSolidBrush(w.background_colour);
  if (!RegisterDialogClass(instance, w.background)) return;
  w.fonts = CreateFonts(w.scale);

  // Loaded first: the stored state, place and owner decide how the window is made.
  form.Load();

  const SIZE outer = OuterSize(form, w.scale);
  const TwipPoint place = form.OpeningPlace({w.screen.ToTwips(outer.cx), w.screen.ToTwips(outer.cy)});
  const int outer_w = outer.cx, outer_h = outer.cy;

  const std::wstring title = Utf16(form.Title());
  // An owned window stays above its owner.
  w.hwnd = CreateWindowExW(kFrameExStyle, kClassName, title.c_str(), kFrameStyle, w.screen.ToPixels(place.x),
                           w.screen.ToPixels(place.y), outer_w, outer_h, OwnerWindow(form), nullptr, instance, &w);
  if (!w.hwnd) {
    ReleaseDrawing(w);
    return;
  }
  g_dialog = w.hwnd;
  CreateControls(w, instance);
  // Opened on a monitor of another dpi than the primary's: laid out at its.
  if (const UINT dpi = WindowDpi(w.hwnd)) Rescale(w, DeviceScale(static_cast<int>(dpi)), nullptr);
  ShowBoxes(w);

  ShowWindow(w.hwnd, SW_SHOW);
  SetForegroundWindow(w.hwnd);
  if (HWND first = ControlOf(w, form.FirstFocus())) SetFocus(first);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (PreviewKey(w, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_dialog = nullptr;
  ReleaseDrawing(w);
}

// Owned by the dialog that is showing, at its scale.
void ShowDialogMessage(const std::string& title, const std::string& text) {
  const auto* dialog =
      g_dialog ? reinterpret_cast<const DialogWindow*>(GetWindowLongPtrW(g_dialog, GWLP_USERDATA)) : nullptr;
  ShowMessageBox(g_dialog, dialog ? dialog->scale : DeviceScale(), title, text);
}

}  // namespace nupika::win32
