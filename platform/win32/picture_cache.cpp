#include "picture_cache.h"

#include <array>

#include "resource.h"

namespace nupika::win32 {

static_assert(IDB_ICON32 - IDB_NUPS1 == static_cast<int>(Picture::Icon), "one bitmap per picture, in order");

namespace {

struct CachedBitmap {
  bool loaded = false;
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
};

CachedBitmap& Cached(Picture picture) {
  static std::array<CachedBitmap, static_cast<int>(Picture::Icon) + 1> cache;
  static CachedBitmap none;
  const int i = static_cast<int>(picture);
  if (i < 0 || i >= static_cast<int>(cache.size())) return none;
  CachedBitmap& entry = cache[i];
  if (!entry.loaded) {
    entry.loaded = true;
    entry.bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_NUPS1 + i),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    if (entry.bitmap && GetObjectW(entry.bitmap, sizeof info, &info)) {
      entry.size = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
    }
  }
  return entry;
}

}  // namespace

HBITMAP PictureBitmap(Picture picture) { return Cached(picture).bitmap; }

SIZE PictureBitmapSize(Picture picture) { return Cached(picture).size; }

}  // namespace nupika::win32
