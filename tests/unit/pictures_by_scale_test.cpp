#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures_by_scale.h"

namespace nupika {
namespace {

// A 24-bit BMP of one grey pixel, 1 x 1: what every picture of every set
// is here, but the ones a test makes undecodable.
std::vector<unsigned char> OnePixelBmp() {
  std::vector<unsigned char> f(58, 0);
  const auto put = [&f](int at, int v) {
    for (int i = 0; i < 4; ++i) f[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, 58);
  put(10, 54);
  put(14, 40);
  put(18, 1);
  put(22, 1);
  f[26] = 1;
  f[28] = 24;
  f[54] = f[55] = f[56] = 0x80;
  return f;
}

// Counts what the backend is asked to make and to free; its picture is
// the number of the making.
struct Backend {
  std::vector<unsigned char> bmp = OnePixelBmp();
  Picture undecodable = Picture::Icon;
  Picture unmakeable = Picture::Icon;
  std::vector<Picture> asked;  // the files the cache asked for
  int made = 0;
  std::vector<int> freed;

  PicturesByScale<int> Cache() {
    return PicturesByScale<int>(
        [this](int, Picture picture) {
          asked.push_back(picture);
          return picture == undecodable ? std::span<const unsigned char>() : std::span<const unsigned char>(bmp);
        },
        [this](RgbPicture&& pixels) -> std::optional<int> {
          if (asked.back() == unmakeable || pixels.Empty()) return std::nullopt;
          return ++made;
        },
        [this](int& native) { freed.push_back(native); });
  }
};

TEST(PicturesByScale, EachPictureAndScaleIsMadeOnceAndFreedOnce) {
  struct Case {
    const char* what;
    Picture picture;
    int dpi;
    bool shown;
    int made_after;  // how many the backend made by then
  };
  const Case cases[] = {
      {"a first picture", Picture::Nups1, 96, true, 1},
      {"the same again", Picture::Nups1, 96, true, 1},
      {"the same at another scale", Picture::Nups1, 192, true, 2},
      {"another picture", Picture::Hima2, 96, true, 3},
      {"no picture", Picture::None, 96, false, 3},
      {"one that does not decode", Picture::Nups5, 96, false, 3},
      {"that one again", Picture::Nups5, 96, false, 3},
      {"one the backend cannot make", Picture::Nups6, 96, false, 3},
      {"that one again", Picture::Nups6, 96, false, 3},
  };
  Backend backend;
  backend.undecodable = Picture::Nups5;
  backend.unmakeable = Picture::Nups6;
  {
    PicturesByScale<int> cache = backend.Cache();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const auto* shown = cache.Find(c.picture, DeviceScale(c.dpi));
      EXPECT_EQ(shown != nullptr, c.shown);
      EXPECT_EQ(backend.made, c.made_after);
      if (shown) {
        EXPECT_EQ(shown->w, 1);
        EXPECT_EQ(shown->ink, (PixelRect{0, 0, 1, 1}));
      }
    }
    // Neither the missing picture nor a failed one is asked for again.
    EXPECT_EQ(std::count(backend.asked.begin(), backend.asked.end(), Picture::Nups5), 1);
    EXPECT_EQ(std::count(backend.asked.begin(), backend.asked.end(), Picture::Nups6), 1);
    EXPECT_EQ(std::count(backend.asked.begin(), backend.asked.end(), Picture::None), 0);
    EXPECT_TRUE(backend.freed.empty());
  }
  std::sort(backend.freed.begin(), backend.freed.end());
  EXPECT_EQ(backend.freed, (std::vector<int>{1, 2, 3}));
}

TEST(PicturesByScale, PreparingMakesEachPetFrameOnceAScaleThenStops) {
  Backend backend;
  PicturesByScale<int> cache = backend.Cache();
  cache.Find(Picture::Nups3, DeviceScale(96));  // already made: not made again
  int steps = 0;
  while (cache.PrepareNextPetFrame(DeviceScale(96))) ++steps;
  EXPECT_EQ(steps, 12);
  EXPECT_EQ(backend.made, 12);
  EXPECT_FALSE(cache.PrepareNextPetFrame(DeviceScale(96)));
  EXPECT_EQ(std::count(backend.asked.begin(), backend.asked.end(), Picture::Icon), 0);  // no pet frame
  // Another scale has frames of its own to make.
  EXPECT_TRUE(cache.PrepareNextPetFrame(DeviceScale(144)));
  EXPECT_EQ(backend.made, 13);
}

}  // namespace
}  // namespace nupika
