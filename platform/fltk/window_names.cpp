/*
 * Gives a window its class and its titles, each title once in the encoding older readers know and
 * once as UTF-8 bytes.
 */
#include "window_names.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <initializer_list>

namespace nupika::fltk {

void NameWindow(Window xid, const char* title) {
  if (!fl_display || !xid) return;
  XClassHint hint;
  hint.res_name = const_cast<char*>(kWindowInstance);
  hint.res_class = const_cast<char*>(kWindowClass);
  XSetClassHint(fl_display, xid, &hint);
  if (!title) return;
  char* list[] = {const_cast<char*>(title)};
  XTextProperty text{};
  // A result above Success counts characters that could not be converted, and the text is still
  // usable; only negative results are failures.
  if (Xutf8TextListToTextProperty(fl_display, list, 1, XStdICCTextStyle, &text) >= Success && text.value) {
    XSetWMName(fl_display, xid, &text);
    XSetWMIconName(fl_display, xid, &text);
    // The text was allocated by Xlib, so XFree releases it.
    XFree(text.value);
  }
  const Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title);
  const int length = static_cast<int>(std::strlen(title));
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    XChangeProperty(fl_display, xid, XInternAtom(fl_display, name, False), utf8, 8, PropModeReplace, bytes, length);
  }
}

}  // namespace nupika::fltk
