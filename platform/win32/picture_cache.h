#pragma once

#include "forms.h"
#include "windows_api.h"

namespace nupika::win32 {

// The picture's bitmap resource, loaded once as a DIB section so its pixels
// are copied exactly; null for Picture::None or a missing resource.
HBITMAP PictureBitmap(Picture picture);
// The bitmap's size in pixels; 0 x 0 when there is none.
SIZE PictureBitmapSize(Picture picture);

}  // namespace nupika::win32
