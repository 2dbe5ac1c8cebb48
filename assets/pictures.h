// The pictures built into the program, in the order of Picture, one set
// after another (see picture_sets.h).
#pragma once

#include <cstddef>
#include <span>

#include "forms.h"

namespace nupika {

// The bytes of a picture's file in set `set` (the icon: its 32 x 32 picture
// scaled as the set is); empty for no such picture.
std::span<const unsigned char> PictureFile(int set, Picture picture);

}  // namespace nupika
