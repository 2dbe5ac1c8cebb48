#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "nocto.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

class Damage : public ::testing::Test {
 protected:
  void Load(bool clock) {
    if (clock) {
      rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val1", "1");
      rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val5", "1");  // fixed, upper left: far from the pet
    }
    nocto.Load();
  }
  FakeRuntime rt;
  Nocto nocto{rt};
};

TEST_F(Damage, PetTickRedrawsTheUnionOfItsOldAndNewPlace) {
  Load(false);
  EXPECT_TRUE(nocto.TakeDamage().empty());  // load is drawn by the first paint
  nocto.TimerTick(nocto.pet_timer);
  const TwipRect first = nocto.pet_picture.Rect();
  EXPECT_EQ(nocto.TakeDamage(), std::vector<TwipRect>{first});  // it had no picture before
  nocto.TimerTick(nocto.pet_timer);
  const TwipRect second = nocto.pet_picture.Rect();
  const float left = std::min(first.left, second.left), top = std::min(first.top, second.top);
  const TwipRect both{left, top, std::max(first.left, second.left) + 1500 - left,
                      std::max(first.top, second.top) + 1500 - top};
  EXPECT_EQ(nocto.TakeDamage(), std::vector<TwipRect>{both});
  EXPECT_TRUE(nocto.TakeDamage().empty());  // nothing changed since
}

TEST_F(Damage, ClockRedrawsOnlyWhenItsTextColourOrPlaceChanges) {
  Load(true);
  nocto.TimerTick(nocto.clock_timer);  // colour and text set
  EXPECT_EQ(nocto.TakeDamage(), std::vector<TwipRect>{nocto.clock_label.Rect()});
  nocto.TimerTick(nocto.clock_timer);  // same second, same colour, fixed place
  EXPECT_TRUE(nocto.TakeDamage().empty());
  rt.time_of_day = "9:05:08";
  nocto.TimerTick(nocto.clock_timer);
  EXPECT_EQ(nocto.TakeDamage(), std::vector<TwipRect>{nocto.clock_label.Rect()});
}

TEST_F(Damage, ScrollingClockRedrawsWhenItReachesANewPixel) {
  Load(true);
  nocto.clock_timer.tag = "1";         // scrolling: 10 twips a tick, 15 twips a pixel
  nocto.clock_label.left = 3000;       // pixel 200
  nocto.TimerTick(nocto.clock_timer);  // 2990: pixel 199
  nocto.TakeDamage();
  std::vector<int> redrawn;
  for (int tick = 0; tick < 6; ++tick) {
    nocto.TimerTick(nocto.clock_timer);
    redrawn.push_back(nocto.TakeDamage().empty() ? 0 : 1);
  }
  // 2980 2970 2960 2950 2940 2930: pixels 199 198 197 197 196 195
  EXPECT_EQ(redrawn, (std::vector<int>{0, 1, 1, 0, 1, 1}));
}

// Whatever a backend last drew of the clock is inside the next damage, so
// no column of it stays behind, even where the clock's box straddles a
// pixel more after a step too small to redraw.
TEST_F(Damage, ScrollingClockDamageCoversWhereItWasLastDrawn) {
  Load(true);
  nocto.clock_timer.tag = "1";
  nocto.clock_label.left = 3000;
  nocto.TimerTick(nocto.clock_timer);
  nocto.TakeDamage();
  PixelRect drawn = rt.scale.ToPixels(nocto.Scene().clock);
  for (int tick = 0; tick < 40; ++tick) {
    nocto.TimerTick(nocto.clock_timer);
    const std::vector<TwipRect> damage = nocto.TakeDamage();
    if (damage.empty()) continue;
    ASSERT_EQ(damage.size(), 1u);
    const PixelRect r = rt.scale.ToPixels(damage[0]);
    SCOPED_TRACE(tick);
    EXPECT_LE(r.x, drawn.x);
    EXPECT_GE(r.x + r.w, drawn.x + drawn.w);
    drawn = rt.scale.ToPixels(nocto.Scene().clock);
  }
}

TEST_F(Damage, ClockOffDrawsNothingOfIt) {
  Load(false);
  // Its caption in the default colour shows nothing, wherever it stands.
  nocto.clock_label.text = "changed";
  nocto.clock_label.left = 5000;
  EXPECT_TRUE(nocto.TakeDamage().empty());
  EXPECT_FALSE(nocto.Scene().clock_colour.has_value());
}

}  // namespace
}  // namespace nupika
