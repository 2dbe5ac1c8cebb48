#include "picture_cache.h"

#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "picture_sets.h"
#include "resource.h"

namespace nupika::win32 {

namespace {

struct CachedBitmap {
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  PixelRect ink;
};

std::span<const unsigned char> ResourceFile(int set, Picture picture) {
  HMODULE module = GetModuleHandleW(nullptr);
  const int id = IDR_PICTURES + IDR_PICTURES_PER_SET * set + static_cast<int>(picture);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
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
    out[4 * i + 0] = picture.rgb[3 * i + 2];
    out[4 * i + 1] = picture.rgb[3 * i + 1];
    out[4 * i + 2] = picture.rgb[3 * i + 0];
    out[4 * i + 3] = 0;
  }
  GdiFlush();
  return bitmap;
}

const CachedBitmap& Cached(Picture picture, const DeviceScale& scale) {
  static std::map<std::pair<int, int>, CachedBitmap> cache;
  static const CachedBitmap none;
  if (picture == Picture::None) return none;
  const auto key = std::make_pair(scale.Dpi(), static_cast<int>(picture));
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  CachedBitmap& entry = cache[key];
  const RgbPicture pixels = LoadPicture(picture, scale, ResourceFile);
  if (!pixels.Empty()) {
    entry.bitmap = ToBitmap(pixels);
    if (entry.bitmap) {
      entry.size = {pixels.width, pixels.height};
      entry.ink = pixels.ink;
    }
  }
  return entry;
}

}  // namespace

HBITMAP PictureBitmap(Picture picture, const DeviceScale& scale) { return Cached(picture, scale).bitmap; }

SIZE PictureBitmapSize(Picture picture, const DeviceScale& scale) { return Cached(picture, scale).size; }

PixelRect PictureBitmapInk(Picture picture, const DeviceScale& scale) { return Cached(picture, scale).ink; }

}  // namespace nupika::win32
