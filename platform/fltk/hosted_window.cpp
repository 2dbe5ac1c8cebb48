#include "hosted_window.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "foreign_drawable.h"
#include "picture_cache.h"
#include "x_connection.h"

namespace nupika::fltk {

namespace {

// The daemon ends its hack with SIGTERM (SIGINT from a terminal). Nothing
// is stored and the server frees what the connection held, so there is
// nothing to restore: the handler only makes sure the signal ends the
// program even when it was started with it ignored, and ends it by the
// signal itself, so the daemon sees the ordinary end of a hack. With
// SA_RESETHAND the default action is back on entry; the raised signal waits
// until the handler returns and then takes it.
void EndBySignal(int signal_number) { raise(signal_number); }

void EndOnSignals() {
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The window is another program's and may go at any moment: requests on it
// then fail until its destruction is reported, and that is no news to tell.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

HostedWindow::~HostedWindow() {
  if (gc_) XFreeGC(fl_display, gc_);
}

bool HostedWindow::Attach() {
  xid_ = host_.root ? RootWindow(fl_display, fl_screen) : static_cast<Window>(host_.id);
  XWindowAttributes a;
  if (!XGetWindowAttributes(fl_display, xid_, &a) || a.c_class != InputOutput) return false;
  // Everything is drawn with the window's own visual and colormap, off-screen
  // pictures included.
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(a.visual);
  int count = 0;
  XVisualInfo* visual = XGetVisualInfo(fl_display, VisualIDMask, &wanted, &count);
  if (!visual) return false;
  UseForeignVisual(visual, a.colormap ? a.colormap : DefaultColormap(fl_display, fl_screen));
  Resized(a.width, a.height);
  // Exposures and size changes only; our own mask on the window, which other
  // clients' masks do not touch.
  XSelectInput(fl_display, xid_, a.your_event_mask | ExposureMask | StructureNotifyMask);
  gc_ = XCreateGC(fl_display, xid_, 0, nullptr);
  // Copies come from pixmaps, which nothing covers: no exposure events back.
  XSetGraphicsExposures(fl_display, gc_, False);
  return true;
}

void HostedWindow::Run() {
  EndOnSignals();
  fl_open_display();
  XSetErrorHandler(IgnoreError);
  EndWhenTheDisplayGoes();
  if (!Attach()) return;
  form_.Load();
  schedule_.Drive(form_, Now, [] {});  // the loop below asks the schedule at every turn
  DrawAll();
  RunWakeLoop(form_, schedule_, *this, Now);
}

bool HostedWindow::Dispatch() {
  // Reading the connection only when poll says something came, or the
  // flush read it in already: each read that finds nothing is a system call
  // at every wakeup.
  while (connection_.Readable() && XPending(fl_display)) {
    XEvent event;
    XNextEvent(fl_display, &event);
    Handle(event);
  }
  connection_.Read();
  if (exposed_) {
    exposed_ = false;
    DrawAll();
  }
  return true;
}

void HostedWindow::Handle(const XEvent& event) {
  switch (event.type) {
    case Expose:
      exposed_ = true;  // drawn whole once the queue is read
      break;
    case ConfigureNotify:
      if (event.xconfigure.window == xid_ && (event.xconfigure.width != w_ || event.xconfigure.height != h_)) {
        Resized(event.xconfigure.width, event.xconfigure.height);
        exposed_ = true;
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == xid_) std::_Exit(0);  // nothing left to draw in
      break;
    default:
      break;
  }
}

void HostedWindow::Resized(int w, int h) {
  w_ = w;
  h_ = h;
  layout_ = HostedLayout(w, h, layout_.scale);
  form_.StageChanged();
}

void HostedWindow::MakeCurrent() { DrawIntoForeign(xid_, gc_); }

void HostedWindow::DrawAll() {
  form_.TakeDamage();  // everything is drawn anyway
  MakeCurrent();
  painter_.DrawAll(w_, h_);
}

void HostedWindow::Repaint() {
  const std::vector<TwipRect> damage = form_.TakeDamage();
  if (damage.empty()) return;
  MakeCurrent();
  painter_.PaintDamage(damage, w_, h_);
}

}  // namespace nupika::fltk
