#pragma once

#include <string>

#include "device_scale.h"
#include "forms.h"

namespace nupika::fltk {

// Builds the form's widgets, loads it, shows it and runs it until the
// program ends or the window is closed.
// `scale`: the display's, which the dialog's geometry and fonts follow.
void RunDialogWindow(DialogForm& form, const DeviceScale& scale);

// A modal message box over the dialog that is showing.
void ShowDialogMessage(const std::string& title, const std::string& text);

}  // namespace nupika::fltk
