#pragma once

#include <FL/Fl_RGB_Image.H>

#include "forms.h"

namespace nupika::fltk {

// The built-in picture, decoded once on first use; null for Picture::None.
const Fl_RGB_Image* PictureImage(Picture picture);

// The part of the picture that is not black, relative to its corner: all
// that needs copying where it stands on the black window.
PixelRect PictureInk(Picture picture);

}  // namespace nupika::fltk
