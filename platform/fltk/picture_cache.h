#pragma once

#include "x11.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

#include "device_scale.h"
#include "forms.h"
#include "pictures_by_scale.h"

namespace nupika::fltk {

// A built-in picture as a display of some scale shows it, kept in the X
// server as a pixmap: its pixels need not stay in the program. Its ink is
// all that needs copying where it stands on the black window.
using ServerPicture = PicturesByScale<Fl_Offscreen>::Shown;

// The picture at this scale, made on first use (PicturesByScale::Find).
// The display must be open.
const ServerPicture* PictureFor(Picture picture, const DeviceScale& scale);

// PicturesByScale::PrepareNextPetFrame for the pixmaps, which also spares
// the server an upload in the middle of the walk.
bool PrepareNextPetPicture(const DeviceScale& scale);

// The same picture as an image for a widget to show (its pixels stay in
// the program); null for Picture::None or one that does not decode.
const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale = DeviceScale());

}  // namespace nupika::fltk
