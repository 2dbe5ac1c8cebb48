// The Linux program: the X11 runtime, and the Wayland one in front of it
// where the start shows the saver on a compositor.
#include "display_choice.h"
#include "environment.h"
#include "fltk_runtime.h"
#include "wayland_runtime.h"

int main(int argc, char** argv) {
  const nupika::SessionFacts session = nupika::posix::SessionFromEnvironment();
  // argv stays ours: FLTK's own option parsing would take "-s" for "-scheme".
  nupika::fltk::FltkRuntime x11(argc, argv, session);
  nupika::MainProcedureOnChosenDisplay(x11, session, [&x11, &session] {
    return nupika::wayland::SaverRuntime(x11, session, [&x11] { x11.ForgetSettings(); });
  });
  return 0;
}
