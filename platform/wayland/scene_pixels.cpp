#include "scene_pixels.h"

#include <algorithm>
#include <cstring>

#include "picture_sets.h"
#include "pictures.h"

namespace nupika::wayland {

namespace {


}  // namespace

const XrgbPicture* PictureFor(Picture picture, const DeviceScale& scale) {
  static std::map<std::pair<int, int>, XrgbPicture> cache;
  if (static_cast<int>(picture) < 0) return nullptr;
  const auto key = std::make_pair(scale.Dpi(), static_cast<int>(picture));
  auto found = cache.find(key);
  if (found == cache.end()) {
    XrgbPicture& made = cache[key];
    const RgbPicture rgb = LoadPicture(picture, scale, PictureFile);
    if (!rgb.Empty()) {
      made.w = rgb.width;
      made.h = rgb.height;
      made.pixels.resize(static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height));
      for (std::size_t i = 0; i < made.pixels.size(); ++i) {
        const std::uint8_t* p = &rgb.rgb[i * 3];
        made.pixels[i] = kDrawnPixel | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    found = cache.find(key);
  }
  return found->second.w > 0 ? &found->second : nullptr;
}

static PixelRect PetPixels(const SaverScene& scene, const DeviceScale& scale, const XrgbPicture* image) {
  if (!image) return {};
  return {scale.ToPixels(scene.pet.left), scale.ToPixels(scene.pet.top), image->w, image->h};
}


PixelRect ScenePixels::PetRect(const SaverScene& scene, const DeviceScale& scale) const {
  return PetPixels(scene, scale, PictureFor(scene.pet_picture, scale));
}

PixelRect ScenePixels::ClockRect(const SaverScene& scene, const DeviceScale& scale) const {
  return scene.ClockShown() ? scale.ToPixels(scene.clock) : PixelRect{};
}

std::vector<PixelRect> ScenePixels::SceneRects(const SaverScene& scene, const DeviceScale& scale) const {
  std::vector<PixelRect> rects;
  for (const PixelRect& r : {PetRect(scene, scale), ClockRect(scene, scale)}) {
    if (!r.Empty()) rects.push_back(r);
  }
  return rects;
}

void ScenePixels::Paint(ShmBuffer& buffer, PixelRect r, const SaverScene& scene, const DeviceScale& scale) {
  r = Intersection(r, buffer.Area());
  if (r.Empty()) return;
  for (int y = r.y; y < r.y + r.h; ++y) std::memset(buffer.At(r.x, y), 0, static_cast<std::size_t>(r.w) * 4);
  const XrgbPicture* image = PictureFor(scene.pet_picture, scale);
  const PixelRect pet = PetPixels(scene, scale, image);
  const PixelRect part = Intersection(pet, r);
  for (int y = part.y; y < part.y + part.h; ++y) {
    const std::uint32_t* from = &image->pixels[static_cast<std::size_t>(y - pet.y) * image->w + (part.x - pet.x)];
    std::memcpy(buffer.At(part.x, y), from, static_cast<std::size_t>(part.w) * 4);
  }
  if (scene.ClockShown()) PaintClock(buffer, r, scene, scale);
}

void ScenePixels::PaintClock(ShmBuffer& buffer, const PixelRect& r, const SaverScene& scene,
                             const DeviceScale& scale) {
  // The text is clipped to its box, as the element clips it.
  const PixelRect box = Intersection(scale.ToPixels(scene.clock), r);
  if (box.Empty()) return;
  clock_text_.Draw(buffer, box, scale.ToPixels(scene.clock.left), scale.ToPixels(scene.clock.top), scene.clock_text,
                   scene.clock_font, scale.PointsToPixels(scene.clock_font.points), *scene.clock_colour);
}

TwipRect ScenePixels::TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale) {
  const PixelRect ink = clock_text_.Ink(text, font, scale.PointsToPixels(font.points));
  if (ink.Empty()) return {};
  // A pixel to spare all round for the softened edges.
  return scale.ToTwips(PixelRect{ink.x - 1, ink.y - 1, ink.w + 2, ink.h + 2});
}

}  // namespace nupika::wayland
