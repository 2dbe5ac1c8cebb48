#include "fltk_runtime.h"
#include "main_procedure.h"
#include "wayland_runtime.h"

int main(int argc, char** argv) {
  // argv stays ours: FLTK's own option parsing would take "-s" for "-scheme".
  nupika::fltk::FltkRuntime runtime(argc, argv);
  // On a Wayland desktop the saver covers the outputs natively; the dialog
  // and a daemon's window stay X11.
  if (auto wayland = nupika::wayland::SaverRuntime(runtime, [&runtime] { runtime.ForgetSettings(); })) {
    nupika::MainProcedure(*wayland);
    return 0;
  }
  nupika::MainProcedure(runtime);
  return 0;
}
