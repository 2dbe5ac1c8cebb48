// Twips to device pixels at a display's scale. The program reckons every
// position and size in twips (1/1440 inch); a display of `dpi` dots per
// inch has 1440 / dpi twips per pixel: 15 at the standard 96 dpi, 12 at
// 120, 10 at 144, 7.5 at 192. Both backends and the dialog map through one
// DeviceScale, so the rules never change with the display, only the pixels
// they come out as.
//
//   DeviceScale scale(192);
//   scale.ToPixels(1500.0f)            -> 200      (nearest whole pixel)
//   scale.ToPixels(TwipRect{...})      -> the whole pixels covering the rectangle
//   scale.ToTwips(200)                 -> 1500.0f
//   scale.Factor()                     -> 2.0f     (dpi / 96)
//   scale.PointsToPixels(36)           -> 96       (font sizes)
#pragma once

#include <cmath>

#include "geometry.h"

namespace nupika {

class DeviceScale {
 public:
  static constexpr int kStandardDpi = 96;
  static constexpr float kTwipsPerInch = 1440.0f;
  // The scales taken as they are: half the standard to six times it, which
  // covers every real display. Beyond, a setting is a mistake, and taken as
  // it stands it would make frames and windows of tens of thousands of
  // pixels that keep the program (and the display) busy for seconds.
  static constexpr int kMinDpi = 48;
  static constexpr int kMaxDpi = 576;

  // A dpi within the range as it is, beyond it the nearest end.
  static constexpr int Clamp(int dpi) { return dpi < kMinDpi ? kMinDpi : dpi > kMaxDpi ? kMaxDpi : dpi; }

  constexpr DeviceScale() = default;
  // A dpi of 0 or less (unknown) is taken as the standard 96, any other
  // within kMinDpi..kMaxDpi.
  constexpr explicit DeviceScale(int dpi) : dpi_(dpi > 0 ? Clamp(dpi) : kStandardDpi) {}

  constexpr int Dpi() const { return dpi_; }
  // 1440 / dpi.
  constexpr float TwipsPerPixel() const { return kTwipsPerInch / static_cast<float>(dpi_); }
  // The display's scale as a multiple of 96 dpi: 1, 1.25, 1.5, 2 ...
  constexpr float Factor() const { return static_cast<float>(dpi_) / kStandardDpi; }

  // A position or length in twips to the nearest whole pixel.
  int ToPixels(float twips) const { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }
  // The whole pixels a twip rectangle touches: every backend maps through
  // here so all of them draw the same pixels.
  PixelRect ToPixels(const TwipRect& r) const {
    const float tpp = TwipsPerPixel();
    const int x0 = static_cast<int>(std::floor(r.left / tpp));
    const int y0 = static_cast<int>(std::floor(r.top / tpp));
    const int x1 = static_cast<int>(std::ceil((r.left + r.width) / tpp));
    const int y1 = static_cast<int>(std::ceil((r.top + r.height) / tpp));
    return {x0, y0, x1 - x0, y1 - y0};
  }

  float ToTwips(int pixels) const { return static_cast<float>(pixels) * TwipsPerPixel(); }
  TwipSize ToTwips(int width, int height) const { return {ToTwips(width), ToTwips(height)}; }
  TwipRect ToTwips(const PixelRect& r) const { return {ToTwips(r.x), ToTwips(r.y), ToTwips(r.w), ToTwips(r.h)}; }

  // A length given in pixels at 96 dpi (a design size), at this scale.
  int Scale(int pixels_at_96) const {
    return static_cast<int>(std::lround(static_cast<double>(pixels_at_96) * dpi_ / kStandardDpi));
  }
  // A font size in points (1/72 inch) in pixels.
  int PointsToPixels(float points) const { return static_cast<int>(std::lround(points * dpi_ / 72.0)); }

  friend constexpr bool operator==(const DeviceScale&, const DeviceScale&) = default;

 private:
  int dpi_ = kStandardDpi;
};

}  // namespace nupika
