// The clock's font and where its letters fall, as the saver window draws
// them.
#pragma once

#include "windows_api.h"

#include <string>

#include "device_scale.h"
#include "forms.h"

namespace nupika::win32 {

// The clock's font at `scale`, made once and kept for the process: the
// clock has one font, which its drawing and its measuring both use.
HFONT ClockFont(const TextFont& text_font, const DeviceScale& scale);

// Where the clock's letters fall, from the text's top-left: the text's cell
// and all the ink it draws, in the font the system chose for it.
PixelRect ClockLetters(const std::string& text, const TextFont& text_font, const DeviceScale& scale);

// Runtime::TextInk: where the clock's letters lie, drawn as the saver
// window draws them at this scale.
TwipRect ClockTextInk(const std::string& text, const TextFont& font, const DeviceScale& scale);

}  // namespace nupika::win32
