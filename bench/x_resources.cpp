// What the X server holds for one process, for the soak run:
//   x_resources PID    prints "pixmaps N windows N gcs N" summed over the
//                      X clients of that process (X-Resource extension)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_resources PID\n");
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int event_base, error_base;
  if (!XResQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "no X-Resource extension\n");
    return 2;
  }
  int clients_n = 0;
  XResClient* clients = nullptr;
  XResQueryClients(display, &clients_n, &clients);
  const Atom pixmap = XInternAtom(display, "PIXMAP", False);
  const Atom window = XInternAtom(display, "WINDOW", False);
  const Atom gc = XInternAtom(display, "GC", False);
  long pixmaps = 0, windows = 0, gcs = 0;
  for (int i = 0; i < clients_n; ++i) {
    // The client's process, asked by one of its resources' base.
    XResClientIdSpec wanted{clients[i].resource_base, XRES_CLIENT_ID_PID_MASK};
    long ids_n = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &wanted, &ids_n, &ids) != Success) continue;
    bool ours = false;
    for (long j = 0; j < ids_n; ++j) ours = ours || XResGetClientPid(&ids[j]) == pid;
    XResClientIdsDestroy(ids_n, ids);
    if (!ours) continue;
    int types_n = 0;
    XResType* types = nullptr;
    XResQueryClientResources(display, clients[i].resource_base, &types_n, &types);
    for (int t = 0; t < types_n; ++t) {
      if (types[t].resource_type == pixmap) pixmaps += types[t].count;
      if (types[t].resource_type == window) windows += types[t].count;
      if (types[t].resource_type == gc) gcs += types[t].count;
    }
    XFree(types);
  }
  XFree(clients);
  std::printf("pixmaps %ld windows %ld gcs %ld\n", pixmaps, windows, gcs);
  XCloseDisplay(display);
  return 0;
}
