/*
 * Talks with the window manager through window properties, on FLTK's X connection. The two
 * functions that read intern their atom only if it exists, so a name the server has never heard
 * answers the question without a property read; the ones that write create theirs. Property data
 * arrives in memory of Xlib's, which the reader frees.
 */
#include "window_manager.h"

#include <X11/Xatom.h>

namespace nupika::fltk {

FrameExtents ReadFrameExtents(Window xid) {
  FrameExtents e;
  if (!xid) return e;
  const Atom atom = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", True);
  if (atom == 0) return e;  // no window manager ever spoke of frames
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // At most four items are asked for; a property of another format or count leaves the extents at
  // 0.
  if (XGetWindowProperty(fl_display, xid, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 4) {
    // Xlib hands out format 32 items as longs, whatever a long's size. Their order is left, right,
    // top, bottom, as in the struct.
    const auto* v = reinterpret_cast<const long*>(data);
    e = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return e;
}

void DecorateAsDialog(Window xid) {
  if (!xid) return;
  // A dialog's frame: a title with the close box, no minimise or maximise.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};  // move, close; border, title, menu
  const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  // Format 32 is read from memory as longs too, so each field of the hints is a long and five are
  // sent.
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(fl_display, xid, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog),
                  1);
}

void SetOwner(Window xid, Window owner) {
  // A number that names no window is ignored: ask the server, and swallow
  // the error it answers a stranger with.
  XSync(fl_display, False);
  static bool bad = false;
  bad = false;
  // A handler is a plain function that cannot capture, hence the static flag.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    bad = true;
    return 0;
  });
  XWindowAttributes attributes;
  const Status known = XGetWindowAttributes(fl_display, owner, &attributes);
  // Any error must have arrived before the previous handler is put back.
  XSync(fl_display, False);
  XSetErrorHandler(previous);
  if (known && !bad) XSetTransientForHint(fl_display, xid, owner);
}

bool WindowManaged() {
  const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace nupika::fltk
