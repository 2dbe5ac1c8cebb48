#include "dialog_window.h"

#include "text.h"

namespace nupika::win32 {

void RunDialogWindow(HINSTANCE, DialogForm&) {}

void ShowDialogMessage(const std::string& title, const std::string& text) {
  MessageBoxW(GetActiveWindow(), Utf16(text).c_str(), Utf16(title).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace nupika::win32
