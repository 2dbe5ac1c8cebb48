#include <cstdlib>

#include "display_choice.h"
#include "fltk_runtime.h"
#include "main_procedure.h"
#include "wayland_runtime.h"

namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  // argv stays ours: FLTK's own option parsing would take "-s" for "-scheme".
  nupika::fltk::FltkRuntime runtime(argc, argv);
  // On a Wayland desktop the saver covers the outputs natively; the dialog
  // and a daemon's window stay X11.
  const nupika::SessionFacts session{Named("WAYLAND_DISPLAY") || Named("WAYLAND_SOCKET")};
  if (nupika::TriesWayland(runtime.CommandText(), runtime.SaverHost(), session)) {
    if (auto wayland = nupika::wayland::SaverRuntime(runtime, [&runtime] { runtime.ForgetSettings(); })) {
      nupika::MainProcedure(*wayland);
      return 0;
    }
  }
  nupika::MainProcedure(runtime);
  return 0;
}
