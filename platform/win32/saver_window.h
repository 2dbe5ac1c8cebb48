#pragma once

#include "forms.h"
#include "windows_api.h"

namespace nupika::win32 {

// Creates the full-screen saver window for `form`, runs its load handler,
// shows it and delivers its events until the window is destroyed. The
// window draws the form's scene and forwards every event; it decides
// nothing itself.
void RunSaverWindow(HINSTANCE instance, SaverForm& form);

}  // namespace nupika::win32
