#pragma once

#include <FL/Fl_RGB_Image.H>

#include "device_scale.h"
#include "forms.h"

namespace nupika::fltk {

// The built-in picture as a display of this scale shows it (the matching
// set, resized once where none matches), decoded once per scale; null for
// Picture::None.
const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale);

// The part of the picture that is not black, relative to its corner: all
// that needs copying where it stands on the black window.
PixelRect PictureInk(Picture picture, const DeviceScale& scale);

}  // namespace nupika::fltk
