// The geometry every part shares: positions and sizes in twips, as the
// program reckons them, and in whole device pixels, as a backend draws.
#pragma once

namespace nupika {

// Positions and sizes are in twips (1/1440 inch), single precision; a
// DeviceScale (device_scale.h) maps them to a display's pixels.
struct TwipSize {
  float width = 0;
  float height = 0;
};

// How far two spans, [a, a + a_size) and [b, b + b_size), run side by side:
// 0 or less where they share nothing. The rule every rectangle type's
// overlap is built on.
template <typename T>
constexpr T SharedSpan(T a, T a_size, T b, T b_size) {
  return (a + a_size < b + b_size ? a + a_size : b + b_size) - (a > b ? a : b);
}

struct TwipRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;

  bool Empty() const { return !(width > 0 && height > 0); }
  bool Contains(float x, float y) const {
    return !Empty() && x >= left && x < left + width && y >= top && y < top + height;
  }
  friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

// The area two rectangles share, reckoned in double so that far-off places
// (a stored window position) keep their exact edges.
inline double SharedArea(const TwipRect& a, const TwipRect& b) {
  const double w = SharedSpan<double>(a.left, a.width, b.left, b.width);
  const double h = SharedSpan<double>(a.top, a.height, b.top, b.height);
  return w > 0 && h > 0 ? w * h : 0;
}
// Whether they share any area; rectangles that only touch share none.
inline bool Overlap(const TwipRect& a, const TwipRect& b) { return SharedArea(a, b) > 0; }

struct TwipPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const TwipPoint&, const TwipPoint&) = default;
};

// Whole-pixel rectangle (device pixels).
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels both cover; empty (a zero size) where they share none.
inline PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  const int w = SharedSpan(a.x, a.w, b.x, b.w), h = SharedSpan(a.y, a.h, b.y, b.h);
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, w > 0 ? w : 0, h > 0 ? h : 0};
}
// Whether they share any pixel.
inline bool Overlap(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).Empty(); }
// The least rectangle covering both; an empty one adds nothing.
inline PixelRect Bounds(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int x = a.x < b.x ? a.x : b.x, y = a.y < b.y ? a.y : b.y;
  const int right = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int bottom = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return {x, y, right - x, bottom - y};
}

// A window's size in device pixels.
struct PixelSize {
  int w = 0;
  int h = 0;
};

}  // namespace nupika
