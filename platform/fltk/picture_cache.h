#pragma once

#include "device_scale.h"
#include "forms.h"
#include "x11.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

namespace nupika::fltk {

// A built-in picture as a display of some scale shows it, kept in the X
// server as a pixmap: its pixels need not stay in the program.
struct ServerPicture {
  Fl_Offscreen pixmap = 0;
  int w = 0;
  int h = 0;
  // The part that is not black, relative to its corner: all that needs
  // copying where it stands on the black window.
  PixelRect ink;
};

// The picture at this scale (the matching set, resized once where none
// matches), made on first use; null for Picture::None or one that does not
// decode. The display must be open.
const ServerPicture* PictureFor(Picture picture, const DeviceScale& scale);

// Makes the pixmap of one pet frame at this scale that is not made yet;
// false when all of them are. Made on first use instead, a frame costs the
// step that first shows it its decoding (milliseconds at 200 %) and the
// server an upload, in the middle of the walk.
bool PrepareNextPetPicture(const DeviceScale& scale);

// The same picture as an image for a widget to show (its pixels stay in
// the program); null for Picture::None or one that does not decode.
const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale = DeviceScale());

}  // namespace nupika::fltk
