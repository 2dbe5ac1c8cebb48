#pragma once

#include "windows_api.h"

#include "forms.h"
#include "screen_layout.h"

namespace nupika::win32 {

// Creates the saver window for `form` over every monitor of `layout`, runs
// its load handler, shows it and delivers its events until the window is
// destroyed. The window draws the form's scene on the layout's stage and
// forwards every event; it decides nothing itself. It keeps `layout` (the
// runtime's) up to date as the displays change.
void RunSaverWindow(HINSTANCE instance, SaverForm& form, SaverLayout& layout);

}  // namespace nupika::win32
