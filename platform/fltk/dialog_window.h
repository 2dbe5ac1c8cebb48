#pragma once

#include <string>

#include "forms.h"

namespace nupika::fltk {

// Builds the form's widgets, loads it, shows it and runs it until the
// program ends or the window is closed.
void RunDialogWindow(DialogForm& form);

// A modal message box over the dialog that is showing.
void ShowDialogMessage(const std::string& title, const std::string& text);

}  // namespace nupika::fltk
