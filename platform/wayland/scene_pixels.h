// Draws a saver form's scene into a surface's buffer: the stage's pixels at
// its scale, black where neither the pet nor the clock is, as the paint plan
// says.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clock_text.h"
#include "device_scale.h"
#include "forms.h"
#include "paint_plan.h"
#include "pictures_by_scale.h"
#include "shm_buffer.h"

namespace nupika::wayland {

// A built-in picture as XRGB words, at one scale.
using XrgbPicture = PicturesByScale<std::vector<std::uint32_t>>::Shown;

// The picture at this scale, made on first use (PicturesByScale::Find).
const XrgbPicture* PictureFor(Picture picture, const DeviceScale& scale);
// PicturesByScale::PrepareNextPetFrame for these pictures: for the wait of
// an idle moment.
bool PrepareNextPetPicture(const DeviceScale& scale);

class ScenePixels {
 public:
  ScenePixels();
  ScenePixels(const ScenePixels&) = delete;
  ScenePixels& operator=(const ScenePixels&) = delete;

  // The pixels the scene's pet and clock cover in a buffer at this scale:
  // all a black buffer needs drawn to show the scene.
  std::vector<PixelRect> SceneRects(const SaverScene& scene, const DeviceScale& scale) const;
  // The pixels of the pet's picture and of the clock's box; empty where
  // the scene shows none.
  PixelRect PetRect(const SaverScene& scene, const DeviceScale& scale) const;
  PixelRect ClockRect(const SaverScene& scene, const DeviceScale& scale) const;
  // Redraws `r` of the buffer, which shows part of an output of `output`
  // pixels that the scene plays on: black, then the pet, then the clock's text.
  void Paint(ShmBuffer& buffer, const PixelRect& r, const SaverScene& scene, const DeviceScale& scale,
             const PixelRect& output);
  // Runtime::TextInk, for text drawn as Paint draws the clock's.
  TwipRect TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale);

 private:
  void Execute(const XrgbRows& rows, const std::vector<PaintOp>& ops, const SaverScene& scene, int pixels);

  ClockText clock_text_;
  PaintPlan plan_;
  // The clock's text on black, as the plan last asked it drawn.
  std::vector<std::uint32_t> text_;
  int text_w_ = 0;
  int text_h_ = 0;
  const XrgbPicture* picture_ = nullptr;  // the pet's, as last painted
};

}  // namespace nupika::wayland
