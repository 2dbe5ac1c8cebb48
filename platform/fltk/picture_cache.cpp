#include "picture_cache.h"

#include <algorithm>
#include <array>
#include <memory>

#include "pictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

namespace nupika::fltk {

namespace {

struct Decoded {
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  std::unique_ptr<Fl_RGB_Image> image;
  PixelRect ink;
};

PixelRect InkOf(const unsigned char* rgb, int w, int h) {
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = rgb + 3 * (y * w + x);
      if (p[0] | p[1] | p[2]) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
    }
  }
  return x0 < x1 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

std::unique_ptr<Decoded> Decode(Picture picture) {
  const auto file = PictureFile(picture);
  auto out = std::make_unique<Decoded>();
  int w = 0, h = 0, channels = 0;
  out->pixels.reset(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3));
  if (out->pixels) {
    out->image = std::make_unique<Fl_RGB_Image>(out->pixels.get(), w, h, 3);
    out->ink = InkOf(out->pixels.get(), w, h);
  }
  return out;
}

Decoded* Cached(Picture picture) {
  static std::array<std::unique_ptr<Decoded>, static_cast<int>(Picture::Icon) + 1> cache;
  const int i = static_cast<int>(picture);
  if (i < 0 || i >= static_cast<int>(cache.size())) return nullptr;
  if (!cache[i]) cache[i] = Decode(picture);
  return cache[i].get();
}

}  // namespace

const Fl_RGB_Image* PictureImage(Picture picture) {
  const Decoded* d = Cached(picture);
  return d ? d->image.get() : nullptr;
}

PixelRect PictureInk(Picture picture) {
  const Decoded* d = Cached(picture);
  return d ? d->ink : PixelRect{};
}

}  // namespace nupika::fltk
