#include "picture_cache.h"

#include <map>
#include <memory>
#include <utility>

#include "picture_sets.h"
#include "pictures.h"

namespace nupika::fltk {

namespace {

struct Decoded {
  RgbPicture pixels;
  std::unique_ptr<Fl_RGB_Image> image;
};

const Decoded* Cached(Picture picture, const DeviceScale& scale) {
  static std::map<std::pair<int, int>, std::unique_ptr<Decoded>> cache;
  if (picture == Picture::None) return nullptr;
  std::unique_ptr<Decoded>& entry = cache[{scale.Dpi(), static_cast<int>(picture)}];
  if (!entry) {
    entry = std::make_unique<Decoded>();
    entry->pixels = LoadPicture(picture, scale, PictureFile);
    if (!entry->pixels.Empty()) {
      entry->image = std::make_unique<Fl_RGB_Image>(entry->pixels.rgb.data(), entry->pixels.width,
                                                    entry->pixels.height, 3);
    }
  }
  return entry.get();
}

}  // namespace

const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale) {
  const Decoded* d = Cached(picture, scale);
  return d ? d->image.get() : nullptr;
}

PixelRect PictureInk(Picture picture, const DeviceScale& scale) {
  const Decoded* d = Cached(picture, scale);
  return d && d->image ? d->pixels.ink : PixelRect{};
}

}  // namespace nupika::fltk
