// The dialog's message box.
#pragma once

#include "windows_api.h"

#include <string>

#include "device_scale.h"

namespace nupika::win32 {

// A dialog box of our own rather than the system's message box, whose font
// is the system's message font: in a plain Wine prefix that face has no
// Japanese glyphs, while the dialog's font is chosen to have them. Owned by
// `owner` (none: no owner), over its middle, modal to it, at `scale`.
void ShowMessageBox(HWND owner, const DeviceScale& scale, const std::string& title, const std::string& text);

}  // namespace nupika::win32
