// Draws a saver form's scene into a surface's buffer: the stage's pixels at
// its scale, black where neither the pet nor the clock is.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clock_text.h"
#include "device_scale.h"
#include "forms.h"
#include "shm_buffer.h"

namespace nupika::wayland {

// A built-in picture as XRGB words, at one scale.
struct XrgbPicture {
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> pixels;
};

// The picture at this scale (the matching set, resized once where none
// matches), made on first use; null for Picture::None or one that does not
// decode.
const XrgbPicture* PictureFor(Picture picture, const DeviceScale& scale);

class ScenePixels {
 public:
  ScenePixels() = default;
  ScenePixels(const ScenePixels&) = delete;
  ScenePixels& operator=(const ScenePixels&) = delete;

  // The pixels the scene's pet and clock cover in a buffer at this scale:
  // all a black buffer needs drawn to show the scene.
  std::vector<PixelRect> SceneRects(const SaverScene& scene, const DeviceScale& scale) const;
  // Redraws `r` of the buffer: black, then the pet, then the clock's text.
  void Paint(ShmBuffer& buffer, PixelRect r, const SaverScene& scene, const DeviceScale& scale);
  // Runtime::TextInk, for text drawn as Paint draws the clock's.
  TwipRect TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale);

 private:
  void PaintClock(ShmBuffer& buffer, const PixelRect& r, const SaverScene& scene, const DeviceScale& scale);

  ClockText clock_text_;
};

}  // namespace nupika::wayland
