#include "fltk_runtime.h"
#include "main_procedure.h"

int main(int argc, char** argv) {
  // argv stays ours: FLTK's own option parsing would take "-s" for "-scheme".
  nupika::fltk::FltkRuntime runtime(argc, argv);
  nupika::MainProcedure(runtime);
  return 0;
}
