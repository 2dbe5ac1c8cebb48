/*
 * Checks which size in twips the saver's stage has: that of the primary monitor, or of a host
 * window once DrawIn supplies a function for its size. The layout function given to the
 * constructor runs at first use and its result is then kept, while the window's size is followed
 * as it changes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "saver_stage.h"

namespace nupika {
namespace {

SaverLayout Monitors(std::vector<Monitor> monitors) { return LayoutSaver(monitors); }

TEST(SaverStage, ThePrimaryMonitorOrTheDaemonsWindowAtItsSizeNow) {
  const SaverLayout full_hd = Monitors({{{0, 0, 1920, 1080}, true}});
  // The primary to the right of a larger one: the stage is the primary's.
  const SaverLayout two = Monitors({{{0, 0, 2560, 1440}, false}, {{2560, 0, 1280, 1024}, true}});
  const SaverLayout dpi144 = Monitors({{{0, 0, 2880, 1620}, true, 144}});
  struct Case {
    const char* what;
    SaverLayout layout;
    std::optional<PixelSize> hosted;
    // Pixels times 1440 / dpi: at 144 dpi a pixel is 10 twips, so 800 x 600 becomes 8000 x 6000. A
    // hosted size of 0 x 0 stays 0 and does not fall back to the monitor.
    TwipSize stage;
  };
  const Case cases[] = {
      {"one monitor", full_hd, std::nullopt, {28800, 16200}},
      {"the primary of two", two, std::nullopt, {19200, 15360}},
      {"144 dpi", dpi144, std::nullopt, {28800, 16200}},
      {"a daemon's window", full_hd, PixelSize{640, 480}, {9600, 7200}},
      {"a daemon's window at 144 dpi", dpi144, PixelSize{800, 600}, {8000, 6000}},
      {"a daemon's window not yet mapped", two, PixelSize{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SaverStage stage([&c] { return c.layout; });
    if (c.hosted) stage.DrawIn([&c] { return *c.hosted; });
    EXPECT_EQ(stage.Twips().width, c.stage.width) << c.what;
    EXPECT_EQ(stage.Twips().height, c.stage.height) << c.what;
  }
}

TEST(SaverStage, FollowsTheDaemonsWindowAsItChangesAndTheMonitorsAfterwards) {
  SaverStage stage([] { return Monitors({{{0, 0, 1920, 1080}, true}}); });
  PixelSize window{640, 480};
  stage.DrawIn([&window] { return window; });
  // No second DrawIn: the stage must see the new size through the function, 1024 * 15 = 15360
  // twips.
  window = {1024, 768};
  EXPECT_EQ(stage.Twips().width, 15360);
  EXPECT_EQ(stage.Twips().height, 11520);
  stage.DrawIn(nullptr);
  EXPECT_EQ(stage.Twips().width, 28800);
}

TEST(SaverStage, ReadsTheLayoutOnFirstUseAndKeepsWhatTheSaverWindowWritesThere) {
  int reads = 0;
  SaverStage stage([&reads] {
    ++reads;
    return Monitors({{{0, 0, 1920, 1080}, true}});
  });
  EXPECT_EQ(reads, 0) << "read before it was asked for";
  EXPECT_EQ(stage.Scale().Dpi(), 96);
  stage.Twips();
  EXPECT_EQ(reads, 1);
  // The saver window's own update when a monitor goes or comes.
  stage.Layout() = Monitors({{{0, 0, 1280, 720}, true, 192}});
  // At 192 dpi a pixel is 7.5 twips, so 1280 x 720 gives 9600 x 5400.
  EXPECT_EQ(stage.Scale().Dpi(), 192);
  EXPECT_EQ(stage.Twips().width, 9600);
  EXPECT_EQ(stage.Twips().height, 5400);
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace nupika
