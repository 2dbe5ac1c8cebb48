#include "picture_cache.h"

#include <FL/fl_draw.H>

#include <map>
#include <memory>
#include <utility>

#include "picture_sets.h"
#include "pictures.h"

namespace nupika::fltk {

const ServerPicture* PictureFor(Picture picture, const DeviceScale& scale) {
  static std::map<std::pair<int, int>, ServerPicture> cache;
  if (static_cast<int>(picture) < 0) return nullptr;  // Picture::None, a name X's headers take
  const auto key = std::make_pair(scale.Dpi(), static_cast<int>(picture));
  auto found = cache.find(key);
  if (found == cache.end()) {
    ServerPicture& made = cache[key];
    // Decoded, sent to the server and let go: at 3x the twelve frames
    // would be more than 3 MB of the program's memory.
    const RgbPicture pixels = LoadPicture(picture, scale, PictureFile);
    if (!pixels.Empty()) {
      fl_open_display();
      made.pixmap = fl_create_offscreen(pixels.width, pixels.height);
      fl_begin_offscreen(made.pixmap);
      fl_draw_image(pixels.rgb.data(), 0, 0, pixels.width, pixels.height, 3);
      fl_end_offscreen();
      made.w = pixels.width;
      made.h = pixels.height;
      made.ink = pixels.ink;
    }
    found = cache.find(key);
  }
  return found->second.pixmap ? &found->second : nullptr;
}

bool PrepareNextPetPicture(const DeviceScale& scale) {
  static std::map<int, int> next;  // by dpi: the frame to make next
  int& p = next[scale.Dpi()];
  if (p > static_cast<int>(Picture::Hima4)) return false;
  PictureFor(static_cast<Picture>(p++), scale);
  return true;
}

const Fl_RGB_Image* PictureImage(Picture picture, const DeviceScale& scale) {
  struct Kept {
    RgbPicture pixels;
    std::unique_ptr<Fl_RGB_Image> image;
  };
  static std::map<std::pair<int, int>, Kept> cache;
  if (static_cast<int>(picture) < 0) return nullptr;
  const auto key = std::make_pair(scale.Dpi(), static_cast<int>(picture));
  auto found = cache.find(key);
  if (found == cache.end()) {
    Kept& kept = cache[key];
    kept.pixels = LoadPicture(picture, scale, PictureFile);
    if (!kept.pixels.Empty()) {
      kept.image = std::make_unique<Fl_RGB_Image>(kept.pixels.rgb.data(), kept.pixels.width, kept.pixels.height, 3);
    }
    found = cache.find(key);
  }
  return found->second.image.get();
}

}  // namespace nupika::fltk
