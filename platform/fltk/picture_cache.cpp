#include "picture_cache.h"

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
};

std::unique_ptr<Decoded> Decode(Picture picture) {
  const auto file = PictureFile(picture);
  auto out = std::make_unique<Decoded>();
  int w = 0, h = 0, channels = 0;
  out->pixels.reset(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3));
  if (out->pixels) out->image = std::make_unique<Fl_RGB_Image>(out->pixels.get(), w, h, 3);
  return out;
}

}  // namespace

const Fl_RGB_Image* PictureImage(Picture picture) {
  static std::array<std::unique_ptr<Decoded>, static_cast<int>(Picture::Icon) + 1> cache;
  const int i = static_cast<int>(picture);
  if (i < 0 || i >= static_cast<int>(cache.size())) return nullptr;
  if (!cache[i]) cache[i] = Decode(picture);
  return cache[i]->image.get();
}

}  // namespace nupika::fltk
