// The settings dialog's fonts on Windows: each look of dialog_look.h in the
// first face of its order the system has.
#pragma once

#include "windows_api.h"

#include "device_scale.h"
#include "forms.h"

namespace nupika::win32 {

// A font of the look, at the scale of the monitor the dialog is on. Left to
// the font mapper, a missing face may come back monospaced, wide and
// without bold (as under Wine without Windows' fonts), and the captions no
// longer fit.
HFONT CreateLookFont(ElementFont font, const DeviceScale& scale);

}  // namespace nupika::win32
