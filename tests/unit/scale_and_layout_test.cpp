// Twips to device pixels, the choice of picture set, and the monitor layout
// the saver covers: what makes it the same physical size and sharp on every
// display, and black on every monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "fake_runtime.h"
#include "nocto.h"
#include "picture_sets.h"
#include "screen_layout.h"

namespace nupika {
namespace {

// ---------------------------------------------------------------- DeviceScale

struct ScaleCase {
  int dpi;
  float twips_per_pixel;
  float factor;
  int clock_pixels;  // 36 point
};

class DeviceScaleAt : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DeviceScaleAt, MapsTwipsAtOneOver1440PerDot) {
  const ScaleCase c = GetParam();
  const DeviceScale scale(c.dpi);
  EXPECT_EQ(scale.Dpi(), c.dpi);
  EXPECT_FLOAT_EQ(scale.TwipsPerPixel(), c.twips_per_pixel);
  EXPECT_FLOAT_EQ(scale.Factor(), c.factor);
  EXPECT_EQ(scale.PointsToPixels(36), c.clock_pixels);
  // An inch is an inch: 1440 twips are `dpi` pixels.
  EXPECT_EQ(scale.ToPixels(1440.0f), c.dpi);
  // The pet's 1500 twips come out at the size its frame set is drawn at.
  EXPECT_EQ(scale.ToPixels(1500.0f), scale.Scale(100));
}

TEST_P(DeviceScaleAt, WholePixelsSurviveTheRoundTrip) {
  const DeviceScale scale(GetParam().dpi);
  for (int px : {-3841, -1, 0, 1, 2, 7, 99, 100, 1919, 1920, 2160, 3840, 7680}) {
    SCOPED_TRACE(px);
    EXPECT_EQ(scale.ToPixels(scale.ToTwips(px)), px);
    const PixelRect r{px, -px, 3, 5};
    EXPECT_EQ(scale.ToPixels(scale.ToTwips(r)), r);
  }
}

TEST_P(DeviceScaleAt, ARectangleMapsToThePixelsItTouches) {
  const DeviceScale scale(GetParam().dpi);
  const float tpp = scale.TwipsPerPixel();
  // From a quarter into pixel 10 to a quarter into pixel 20: 10 .. 20 whole.
  const PixelRect p = scale.ToPixels(TwipRect{10.25f * tpp, 4.25f * tpp, 10.0f * tpp, 1.0f * tpp});
  EXPECT_EQ(p, (PixelRect{10, 4, 11, 2}));
  // Nearest pixel for a position: a quarter rounds down, three quarters up.
  EXPECT_EQ(scale.ToPixels(10.25f * tpp), 10);
  EXPECT_EQ(scale.ToPixels(10.75f * tpp), 11);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DeviceScaleAt,
                         ::testing::Values(ScaleCase{96, 15.0f, 1.0f, 48}, ScaleCase{120, 12.0f, 1.25f, 60},
                                           ScaleCase{144, 10.0f, 1.5f, 72}, ScaleCase{192, 7.5f, 2.0f, 96}),
                         [](const auto& info) { return std::to_string(info.param.dpi) + "dpi"; });

TEST(DeviceScale, A4kScreenAt200PercentIsTheStageOf1920x1080) {
  const TwipSize stage = DeviceScale(192).ToTwips(3840, 2160);
  EXPECT_FLOAT_EQ(stage.width, 28800.0f);
  EXPECT_FLOAT_EQ(stage.height, 16200.0f);
  const TwipSize hd = DeviceScale(96).ToTwips(1920, 1080);
  EXPECT_FLOAT_EQ(stage.width, hd.width);
  EXPECT_FLOAT_EQ(stage.height, hd.height);
}

TEST(DeviceScale, AnUnknownDpiIsTheStandard) {
  EXPECT_EQ(DeviceScale(0), DeviceScale());
  EXPECT_EQ(DeviceScale(-5).Dpi(), 96);
}

TEST(DeviceScale, KeepsToHalfToSixTimesTheStandard) {
  const std::pair<int, int> cases[] = {{1, 48},    {47, 48},   {48, 48},    {96, 96},
                                       {576, 576}, {577, 576}, {9999, 576}, {2147483647, 576}};
  for (const auto& [dpi, taken] : cases) EXPECT_EQ(DeviceScale(dpi).Dpi(), taken) << dpi;
  EXPECT_FLOAT_EQ(DeviceScale(9999).Factor(), 6.0f);
}

// ---------------------------------------------------------------- Xft.dpi

TEST(XftDpi, ReadsTheResourceElse96) {
  const std::map<std::string, int> cases = {
      {"", 96},
      {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
      {"Xft.dpi: 144", 144},
      {"Xft.dpi:\t120.4\n", 120},
      {"Xft.dpi:\t96\nXft.dpi:\t168\n", 168},  // the last one holds
      {"Xft.dpi:\tbig\n", 96},
      {"Xft.dpi:\t0\n", 96},
      {"Xft.dpi:\t-192\n", 96},
      {"*dpi:\t192\nXft.dpiX:\t192\n", 96},
      // Beyond what real displays have: the nearest end of the range.
      {"Xft.dpi:\t48\n", 48},
      {"Xft.dpi:\t47\n", 48},
      {"Xft.dpi:\t1\n", 48},
      {"Xft.dpi:\t0.4\n", 48},
      {"Xft.dpi:\t576\n", 576},
      {"Xft.dpi:\t577\n", 576},
      {"Xft.dpi:\t5000\n", 576},
      {"Xft.dpi:\t9999\n", 576},
      {"Xft.dpi:\t1e300\n", 576},
      {"Xft.dpi:\t99999999999999999999\n", 576},
      {"Xft.dpi:\tinf\n", 96},
      {"Xft.dpi:\tnan\n", 96},
  };
  for (const auto& [text, dpi] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(XftDpi(text), dpi);
  }
}

// ---------------------------------------------------------------- picture sets

TEST(PictureSets, EachScaleShowsTheMatchingSetElseTheNearestLargerScaledDown) {
  struct Case {
    int dpi;
    int set;
    int frame_pixels;  // a 100-pixel frame as shown
  };
  for (const Case c : {Case{96, 0, 100}, Case{72, 0, 75}, Case{110, 1, 115}, Case{120, 1, 125}, Case{144, 1, 150},
                       Case{168, 2, 175}, Case{192, 2, 200}, Case{240, 3, 250}, Case{288, 3, 300}, Case{384, 3, 400}}) {
    SCOPED_TRACE(c.dpi);
    const DeviceScale scale(c.dpi);
    const PictureSetChoice choice = ChoosePictureSet(scale);
    EXPECT_EQ(choice.set, c.set);
    const int set_pixels = static_cast<int>(100 * kPictureSetScales[choice.set]);
    EXPECT_EQ(static_cast<int>(std::lround(set_pixels * choice.resize)), c.frame_pixels);
    EXPECT_EQ(c.frame_pixels, scale.Scale(100));
    // Scaled up only past the largest set; a matching set is not resized.
    EXPECT_TRUE(choice.resize <= 1.0f || choice.set == kPictureSetCount - 1);
    if (c.frame_pixels == set_pixels) {
      EXPECT_EQ(choice.resize, 1.0f);
    }
  }
}

RgbPicture Filled(int w, int h, std::array<std::uint8_t, 3> colour) {
  RgbPicture p;
  p.width = w;
  p.height = h;
  for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), colour.begin(), colour.end());
  p.ink = InkOf(p);
  return p;
}

void Set(RgbPicture& p, int x, int y, std::array<std::uint8_t, 3> colour) {
  std::copy(colour.begin(), colour.end(), p.rgb.begin() + (y * p.width + x) * 3);
}

std::array<std::uint8_t, 3> At(const RgbPicture& p, int x, int y) {
  const auto* q = &p.rgb[static_cast<std::size_t>((y * p.width + x) * 3)];
  return {q[0], q[1], q[2]};
}

TEST(PictureSets, ResizingAveragesTheAreaAndKeepsBlackBlack) {
  // 4 x 4: a white 2 x 2 block at the top left, one red pixel at (3, 3).
  RgbPicture p = Filled(4, 4, {0, 0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) Set(p, x, y, {255, 255, 255});
  Set(p, 3, 3, {200, 0, 0});
  const RgbPicture half = ResizePicture(p, 2, 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 2);
  EXPECT_EQ(At(half, 0, 0), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(At(half, 1, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(At(half, 0, 1), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(At(half, 1, 1), (std::array<std::uint8_t, 3>{50, 0, 0}));
  EXPECT_EQ(half.ink, (PixelRect{0, 0, 2, 2}));
  // 4 to 3: the middle new pixel covers half of old pixels 1 and 2.
  const RgbPicture three = ResizePicture(p, 3, 3);
  EXPECT_EQ(At(three, 0, 0), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(At(three, 1, 1), (std::array<std::uint8_t, 3>{64, 64, 64}));  // a quarter of white
  EXPECT_EQ(At(three, 2, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // The same size is the picture itself; up is each pixel spread.
  EXPECT_EQ(ResizePicture(p, 4, 4).rgb, p.rgb);
  const RgbPicture twice = ResizePicture(p, 8, 8);
  EXPECT_EQ(At(twice, 7, 7), (std::array<std::uint8_t, 3>{200, 0, 0}));
  EXPECT_EQ(At(twice, 5, 5), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(PictureSets, LoadingTakesTheChosenSetsFileAndResizesItOnce) {
  // A 1 x 1 BMP per set would do, but the sets differ in size: take the
  // real 1x BMP header form with a tiny 24-bit picture of width 2 * set + 2.
  std::vector<std::vector<unsigned char>> files;
  for (int set = 0; set < kPictureSetCount; ++set) {
    const int w = 2 * set + 2, h = 2;
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> f(54 + row * h, 0);
    auto le32 = [&f](int at, int v) {
      for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    le32(2, static_cast<int>(f.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, w);
    le32(22, h);
    f[26] = 1;
    f[28] = 24;
    for (int i = 54; i < static_cast<int>(f.size()); ++i) f[i] = 0x80;  // grey
    files.push_back(f);
  }
  std::vector<int> asked;
  const PictureFileSource source = [&](int set, Picture) {
    asked.push_back(set);
    return std::span<const unsigned char>(files[static_cast<std::size_t>(set)]);
  };
  const RgbPicture at144 = LoadPicture(Picture::Nups1, DeviceScale(144), source);
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(at144.width, 4);
  EXPECT_EQ(at144.ink, (PixelRect{0, 0, 4, 2}));
  const RgbPicture at168 = LoadPicture(Picture::Nups1, DeviceScale(168), source);
  EXPECT_EQ(asked.back(), 2);
  EXPECT_EQ(at168.width, 5);  // 6 pixels of the 2x set at 1.75 / 2
  EXPECT_EQ(At(at168, 4, 1), (std::array<std::uint8_t, 3>{0x80, 0x80, 0x80}));
  EXPECT_TRUE(LoadPicture(Picture::None, DeviceScale(96), source).Empty());
  EXPECT_TRUE(DecodePicture({}).Empty());
}

// ---------------------------------------------------------------- layout

struct LayoutCase {
  const char* name;
  std::vector<Monitor> monitors;
  PixelRect window;
  PixelRect stage;
  std::vector<PixelRect> screens;
  int dpi;
};

TEST(SaverLayout, CoversEveryMonitorAndPlaysOnThePrimary) {
  // clang-format off
  const std::vector<LayoutCase> cases = {
      {"one screen", {{{0, 0, 1920, 1080}, true, 96}}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080},
       {{0, 0, 1920, 1080}}, 96},
      {"second to the right", {{{0, 0, 1920, 1080}, true, 96}, {{1920, 0, 1920, 1080}, false, 96}},
       {0, 0, 3840, 1080}, {0, 0, 1920, 1080}, {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 96},
      {"second to the left, at negative x, listed first",
       {{{-1280, 200, 1280, 1024}, false, 96}, {{0, 0, 2560, 1440}, true, 144}},
       {-1280, 0, 3840, 1440}, {1280, 0, 2560, 1440}, {{0, 200, 1280, 1024}, {1280, 0, 2560, 1440}}, 144},
      {"second above, at negative y", {{{0, 0, 3840, 2160}, true, 192}, {{640, -1080, 1920, 1080}, false, 96}},
       {0, -1080, 3840, 3240}, {0, 1080, 3840, 2160}, {{0, 1080, 3840, 2160}, {640, 0, 1920, 1080}}, 192},
      {"no primary named: the first", {{{0, 0, 800, 600}, false, 120}, {{800, 0, 800, 600}, false, 96}},
       {0, 0, 1600, 600}, {0, 0, 800, 600}, {{0, 0, 800, 600}, {800, 0, 800, 600}}, 120},
      {"a monitor with no area is left out", {{{0, 0, 0, 0}, true, 96}, {{0, 0, 1024, 768}, false, 96}},
       {0, 0, 1024, 768}, {0, 0, 1024, 768}, {{0, 0, 1024, 768}}, 96},
      {"none", {}, {}, {}, {}, 96},
  };
  // clang-format on
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SaverLayout layout = LayoutSaver(c.monitors);
    EXPECT_EQ(layout.window, c.window);
    EXPECT_EQ(layout.stage, c.stage);
    EXPECT_EQ(layout.screens, c.screens);
    EXPECT_EQ(layout.scale.Dpi(), c.dpi);
  }
}

TEST(SaverLayout, MapsStageTwipsToWindowPixelsAndBack) {
  // A 4K primary at 200 % right of a 1080p monitor at 100 %.
  const SaverLayout layout = LayoutSaver({{{-1920, 0, 1920, 1080}, false, 96}, {{0, 0, 3840, 2160}, true, 192}});
  const TwipSize stage = layout.StageTwips();
  EXPECT_FLOAT_EQ(stage.width, 28800.0f);
  EXPECT_FLOAT_EQ(stage.height, 16200.0f);
  // The pet at W - 5000 on the top edge, 1500 twips square: 200 pixels
  // from 3173.33, so it touches 201 columns.
  const PixelRect pet = layout.ToWindow({stage.width - 5000, 0, 1500, 1500});
  EXPECT_EQ(pet, (PixelRect{1920 + 3173, 0, 201, 200}));
  EXPECT_EQ(layout.WindowX(stage.width - 5000), 1920 + 3173);
  EXPECT_EQ(layout.WindowY(750), 100);
  // The pointer on the stage's corner is at the twips' origin; on the
  // monitor to the left it is at negative twips.
  EXPECT_FLOAT_EQ(layout.StageX(1920), 0.0f);
  EXPECT_FLOAT_EQ(layout.StageY(0), 0.0f);
  EXPECT_FLOAT_EQ(layout.StageX(0), -14400.0f);
  EXPECT_FLOAT_EQ(layout.StageX(1920 + 200), 1500.0f);
}

// ---------------------------------------------------------------- X screens

TEST(XScreens, EveryScreenButTheScenesStaysBlack) {
  EXPECT_EQ(BlackXScreens(1, 0), std::vector<int>{});
  EXPECT_EQ(BlackXScreens(2, 0), std::vector<int>{1});
  // DISPLAY=:0.1 of three screens: the scene on the second.
  EXPECT_EQ(BlackXScreens(3, 1), (std::vector<int>{0, 2}));
}

TEST(XScreens, APointerOnABlackScreenIsOffTheStageAtPlacesOfItsOwn) {
  // The scene's screen: two monitors, the primary the right one.
  const SaverLayout layout = LayoutSaver({{{0, 0, 1920, 1080}, false, 96}, {{1920, 0, 1920, 1080}, true, 96}});
  const std::vector<int> widths = {1024, 800};
  const float stage_width = layout.StageTwips().width;
  std::vector<float> seen;
  for (std::size_t screen = 0; screen < widths.size(); ++screen) {
    for (const int x : {0, 1, widths[screen] - 1}) {
      const float twips = layout.StageX(BlackScreenWindowX(layout, widths, screen, x));
      EXPECT_GE(twips, stage_width) << "screen " << screen << ", x " << x;
      seen.push_back(twips);
    }
  }
  // No two places of the two screens are the same: each move is a move.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// ---------------------------------------------------------------- damage

// At 200 % every 10-twip step of a scrolling clock is a new pixel place
// (1.33 pixels), so each step is drawn; at 100 % (0.67 pixels a step)
// about a third of them are not.
TEST(DamageAtScale, TheScrollingClockRedrawsAsOftenAsItsPixelsMove) {
  for (const auto& [dpi, expected] : std::vector<std::pair<int, int>>{{96, 21}, {192, 30}}) {
    SCOPED_TRACE(dpi);
    testing::FakeRuntime runtime;
    runtime.scale = DeviceScale(dpi);
    runtime.stage = runtime.scale.ToTwips(dpi * 20, dpi * 11);
    runtime.SetKey(runtime.program_folder + "/pelvo.ini", "time", "Val1", "1");
    runtime.SetKey(runtime.program_folder + "/pelvo.ini", "time", "Val3", "1");
    Nocto nocto(runtime);
    nocto.Load();
    nocto.TakeDamage();
    int redrawn = 0;
    for (int tick = 0; tick < 30; ++tick) {
      nocto.TimerTick(nocto.clock_timer);
      if (!nocto.TakeDamage().empty()) ++redrawn;
    }
    EXPECT_EQ(redrawn, expected);
  }
}

}  // namespace
}  // namespace nupika
