#include "dialog_window.h"

namespace nupika::fltk {

void RunDialogWindow(DialogForm&) {}
void ShowDialogMessage(const std::string&, const std::string&) {}

}  // namespace nupika::fltk
