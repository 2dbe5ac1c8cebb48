/*
 * Turns a picture's file bytes into RGB pixels sized for a display's scale. LoadPicture runs the
 * whole path: it chooses a set, decodes that set's file, and resizes the result only when the
 * scales differ. Decoding and resizing each compute the ink box from the pixels they made. A
 * picture that does not decode comes back empty and skips the resize.
 */
#include "picture_sets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

namespace nupika {

PictureSetChoice ChoosePictureSet(const DeviceScale& scale) {
  const float factor = scale.Factor();
  // The largest set stands when none reaches the factor: a factor of 4 keeps set 3 and resizes by
  // 1.33, while 1.25 stops at set 1 (1.5) and resizes by 0.83.
  int set = kPictureSetCount - 1;
  for (int i = 0; i < kPictureSetCount; ++i) {
    // A hair of tolerance: 144 dpi is the 1.5 set itself.
    if (kPictureSetScales[i] >= factor - 1e-4f) {
      set = i;
      break;
    }
  }
  const float resize = factor / kPictureSetScales[set];
  // Snaps to exactly 1, since LoadPicture compares with == to skip the resize.
  return {set, std::fabs(resize - 1.0f) < 1e-4f ? 1.0f : resize};
}

RgbPicture DecodePicture(std::span<const unsigned char> file) {
  RgbPicture out;
  if (file.empty()) return out;
  int w = 0, h = 0, channels = 0;
  // The final 3 asks for red, green and blue whatever the file holds; `channels` only receives the
  // file's own count.
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3), stbi_image_free);
  if (!pixels || w <= 0 || h <= 0) return out;
  out.width = w;
  out.height = h;
  out.rgb.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 3);
  out.ink = InkOf(out);
  return out;
}

namespace {

// For each new pixel along one axis, the old pixels it covers and how much
// of each.
struct Cover {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Cover> Covers(int from, int to) {
  std::vector<Cover> covers(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Cover& c = covers[static_cast<std::size_t>(i)];
    c.first = static_cast<int>(std::floor(a));
    for (int s = c.first; s < b && s < from; ++s) {
      const double part = std::min<double>(b, s + 1) - std::max<double>(a, s);
      if (part > 0) c.weights.push_back(static_cast<float>(part));
      else if (c.weights.empty()) ++c.first;
    }
  }
  return covers;
}

}  // namespace

RgbPicture ResizePicture(const RgbPicture& picture, int width, int height) {
  if (picture.Empty() || width <= 0 || height <= 0) return {};
  if (width == picture.width && height == picture.height) return picture;
  const std::vector<Cover> columns = Covers(picture.width, width);
  const std::vector<Cover> rows = Covers(picture.height, height);
  RgbPicture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const Cover& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Cover& column = columns[static_cast<std::size_t>(x)];
      float sum[3] = {0, 0, 0};
      float total = 0;
      for (std::size_t j = 0; j < row.weights.size(); ++j) {
        const std::uint8_t* line =
            &picture.rgb[static_cast<std::size_t>(row.first + static_cast<int>(j)) * picture.width * 3];
        for (std::size_t i = 0; i < column.weights.size(); ++i) {
          const float weight = row.weights[j] * column.weights[i];
          const std::uint8_t* p = line + static_cast<std::size_t>(column.first + static_cast<int>(i)) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
          total += weight;
        }
      }
      std::uint8_t* q = &out.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) {
        // The weights add up to the area covered, not to 1 (2.25 for 3 to 2 on both axes), so the
        // sum is divided by their total.
        q[c] = total > 0 ? static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / total), 0L, 255L)) : 0;
      }
    }
  }
  out.ink = InkOf(out);
  return out;
}

PixelRect InkOf(const RgbPicture& picture) {
  // x1 and y1 end one past the last lit pixel: lit columns 2 to 5 give x 2 and width 4. All black
  // leaves x1 at 0, hence the empty box.
  int x0 = picture.width, y0 = picture.height, x1 = 0, y1 = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
      if (p[0] | p[1] | p[2]) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
    }
  }
  return x0 < x1 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

RgbPicture LoadPicture(Picture picture, const DeviceScale& scale, const PictureFileSource& files) {
  if (picture == Picture::None) return {};
  const PictureSetChoice choice = ChoosePictureSet(scale);
  RgbPicture decoded = DecodePicture(files(choice.set, picture));
  if (decoded.Empty() || choice.resize == 1.0f) return decoded;
  // Rounding could bring a tiny side to 0, which ResizePicture answers with an empty picture.
  const int w = std::max(1, static_cast<int>(std::lround(decoded.width * choice.resize)));
  const int h = std::max(1, static_cast<int>(std::lround(decoded.height * choice.resize)));
  return ResizePicture(decoded, w, h);
}

}  // namespace nupika
