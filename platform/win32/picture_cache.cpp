/*
 * Turns the picture files embedded in the program into GDI bitmaps and answers for their handle,
 * size and ink. Each query goes through Cached to one shared PicturesByScale, built on first use
 * from three functions: one finds a file's bytes, one makes a bitmap of decoded pixels, one
 * deletes it. The handles stay the cache's own, so callers may select them but must not delete
 * them.
 */
#include "picture_cache.h"

#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "pictures_by_scale.h"
#include "resource.h"

namespace nupika::win32 {

namespace {

std::span<const unsigned char> ResourceFile(int set, Picture picture) {
  HMODULE module = GetModuleHandleW(nullptr);
  // The sets lie 16 ids apart: set 2, picture 3 is 200 + 16 * 2 + 3 = 235.
  const int id = IDR_PICTURES + IDR_PICTURES_PER_SET * set + static_cast<int>(picture);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  // The span points into the loaded module itself, so nothing is copied and nothing has to be
  // freed.
  return {static_cast<const unsigned char*>(bytes), SizeofResource(module, found)};
}

// A top-down 32-bit DIB section holding the picture's pixels.
HBITMAP ToBitmap(const RgbPicture& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* out = static_cast<unsigned char*>(bits);
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    // The source is RGB, while the DIB wants blue first: pixel 1 reads bytes 3 to 5 and fills
    // bytes 4 to 7. Rows of 32-bit pixels need no padding, so one index runs through the whole
    // picture.
    out[4 * i + 0] = picture.rgb[3 * i + 2];
    out[4 * i + 1] = picture.rgb[3 * i + 1];
    out[4 * i + 2] = picture.rgb[3 * i + 0];
    out[4 * i + 3] = 0;
  }
  GdiFlush();
  return bitmap;
}

PicturesByScale<HBITMAP>& Bitmaps() {
  static PicturesByScale<HBITMAP> bitmaps(
      ResourceFile,
      [](RgbPicture&& pixels) -> std::optional<HBITMAP> {
        HBITMAP bitmap = ToBitmap(pixels);
        if (!bitmap) return std::nullopt;
        return bitmap;
      },
      [](HBITMAP& bitmap) { DeleteObject(bitmap); });
  return bitmaps;
}

const PicturesByScale<HBITMAP>::Shown* Cached(Picture picture, const DeviceScale& scale) {
  return Bitmaps().Find(picture, scale);
}

}  // namespace

HBITMAP PictureBitmap(Picture picture, const DeviceScale& scale) {
  const auto* shown = Cached(picture, scale);
  return shown ? shown->native : nullptr;
}

SIZE PictureBitmapSize(Picture picture, const DeviceScale& scale) {
  const auto* shown = Cached(picture, scale);
  return shown ? SIZE{shown->w, shown->h} : SIZE{0, 0};
}

PixelRect PictureBitmapInk(Picture picture, const DeviceScale& scale) {
  const auto* shown = Cached(picture, scale);
  return shown ? shown->ink : PixelRect{};
}

bool PrepareNextPetPicture(const DeviceScale& scale) { return Bitmaps().PrepareNextPetFrame(scale); }

}  // namespace nupika::win32
