#pragma once

#include <FL/Fl_RGB_Image.H>

#include "forms.h"

namespace nupika::fltk {

// The built-in picture, decoded once on first use; null for Picture::None.
const Fl_RGB_Image* PictureImage(Picture picture);

}  // namespace nupika::fltk
