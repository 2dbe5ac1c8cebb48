#pragma once

#include "windows_api.h"

#include <string>

#include "device_scale.h"
#include "forms.h"

namespace nupika::win32 {

// A control's id: its element's place in the form's table, from here.
inline constexpr int kFirstControlId = 1000;

// Builds the form's controls, loads it, shows it and runs it until the
// program ends or the window goes. `screen`: the scale screen twips (the
// stored place) are reckoned at, the primary monitor's.
void RunDialogWindow(HINSTANCE instance, DialogForm& form, const DeviceScale& screen);

// A message box owned by the dialog that is showing.
void ShowDialogMessage(const std::string& title, const std::string& text);

}  // namespace nupika::win32
