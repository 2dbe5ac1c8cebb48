#include "windows_api.h"

#include <commctrl.h>

#include "command_line.h"
#include "main_procedure.h"
#include "system_library.h"
#include "text.h"
#include "win32_runtime.h"

// lpCmdLine is in the ANSI code page and loses what it cannot spell; the
// same text is taken from the UTF-16 command line instead.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  nupika::win32::SearchSystemFolderOnly();
  // Common controls 6 (the manifest asks for them): the themed classes the
  // settings dialog's controls are made of.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  nupika::win32::Win32Runtime runtime(instance,
                                      nupika::win32::Utf8(nupika::win32::ArgumentText(GetCommandLineW())));
  nupika::MainProcedure(runtime);
  return 0;
}
