// A memory DC with a bitmap of its own selected, grown as asked; what was
// selected first goes back before the DC goes.
#pragma once

#include "windows_api.h"

#include <algorithm>

namespace nupika::win32 {

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  int w = 0;
  int h = 0;

  // At least `width` x `height` (exactly, with `exact`), like `target`.
  bool Fit(HDC target, int width, int height, bool exact) {
    if (!dc && !(dc = CreateCompatibleDC(target))) return false;
    if (bitmap && (exact ? width == w && height == h : width <= w && height <= h)) return true;
    const int new_w = exact ? width : std::max(width, w), new_h = exact ? height : std::max(height, h);
    HBITMAP made = CreateCompatibleBitmap(target, new_w, new_h);
    if (!made) return false;
    HGDIOBJ previous = SelectObject(dc, made);
    if (bitmap) {
      DeleteObject(bitmap);
    } else {
      original = previous;
    }
    bitmap = made;
    w = new_w;
    h = new_h;
    return true;
  }
  void Release() {
    if (dc && original) SelectObject(dc, original);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    *this = {};
  }
};

}  // namespace nupika::win32
