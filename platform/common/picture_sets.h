// The pet's twelve frames and the icon come drawn at several scales (the
// sets of assets/frames). A display shows the set its scale asks for: the
// exact one where there is one, else the nearest larger, scaled down once
// when it is loaded, so the pet keeps its physical size and stays sharp.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "device_scale.h"
#include "forms.h"

namespace nupika {

// The scales the pictures are drawn at, as multiples of 96 dpi, in order.
inline constexpr float kPictureSetScales[] = {1.0f, 1.5f, 2.0f, 3.0f};
inline constexpr int kPictureSetCount = static_cast<int>(std::size(kPictureSetScales));

struct PictureSetChoice {
  int set = 0;  // index into kPictureSetScales
  // The factor a picture of the set is resized by to be shown: 1 where the
  // set matches the display, below 1 where a larger set is scaled down,
  // above 1 only beyond the largest set.
  float resize = 1.0f;
};
PictureSetChoice ChoosePictureSet(const DeviceScale& scale);

// A decoded picture: rows top to bottom, 3 bytes (red, green, blue) a pixel.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // Where it is not black: all that needs copying onto the black window.
  PixelRect ink;

  bool Empty() const { return width <= 0 || height <= 0; }
};

// A BMP or PNG file's pixels; empty where the bytes are no such picture.
RgbPicture DecodePicture(std::span<const unsigned char> file);
// Resized by averaging the area each new pixel covers: black stays exactly
// black and the artwork keeps its weight.
RgbPicture ResizePicture(const RgbPicture& picture, int width, int height);
// The bounding box of the pixels that are not black.
PixelRect InkOf(const RgbPicture& picture);

// The file of one picture of one set, as the backend finds it.
using PictureFileSource = std::function<std::span<const unsigned char>(int set, Picture picture)>;
// The picture as this scale shows it: chosen set, decoded, resized once.
RgbPicture LoadPicture(Picture picture, const DeviceScale& scale, const PictureFileSource& files);

}  // namespace nupika
