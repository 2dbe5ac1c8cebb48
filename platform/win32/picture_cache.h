#pragma once

#include "windows_api.h"

#include "device_scale.h"
#include "forms.h"

namespace nupika::win32 {

// The picture as a display of this scale shows it (the matching set of
// the resources, resized once where none matches), loaded once per scale
// into a DIB section so its pixels are copied exactly; null for
// Picture::None or a missing resource.
HBITMAP PictureBitmap(Picture picture, const DeviceScale& scale = {});
// The bitmap's size in pixels; 0 x 0 when there is none.
SIZE PictureBitmapSize(Picture picture, const DeviceScale& scale = {});
// Its part that is not black, from its corner: all that needs copying onto
// the black window.
PixelRect PictureBitmapInk(Picture picture, const DeviceScale& scale = {});
// PicturesByScale::PrepareNextPetFrame for these bitmaps: for the wait of
// an idle moment.
bool PrepareNextPetPicture(const DeviceScale& scale);

}  // namespace nupika::win32
