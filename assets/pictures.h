// The pictures built into the program, in the order of Picture.
#pragma once

#include <cstddef>
#include <span>

#include "forms.h"

namespace nupika {

// The bytes of a picture's BMP file (the icon: its 32 x 32 picture).
std::span<const unsigned char> PictureFile(Picture picture);

}  // namespace nupika
