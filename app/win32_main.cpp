#include "windows_api.h"

#include "command_line.h"
#include "main_procedure.h"
#include "system_library.h"
#include "text.h"
#include "win32_runtime.h"

// lpCmdLine is in the ANSI code page and loses what it cannot spell; the
// same text is taken from the UTF-16 command line instead.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  nupika::win32::SearchSystemFolderOnly();
  nupika::win32::Win32Runtime runtime(instance, nupika::win32::Utf8(nupika::win32::ArgumentText(GetCommandLineW())));
  nupika::MainProcedure(runtime);
  return 0;
}
