#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "clock.h"
#include "fake_runtime.h"
#include "nocto.h"
#include "settings.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

// The fake runtime's stage, unless a test sets another: 1920 x 1080 pixels,
// 28800 x 16200 twips.

ClockOptions Options(std::string chosen) {
  // chosen: the "Val" numbers set to 1, e.g. "13" for Val1 and Val3.
  ClockOptions o;
  std::int16_t* const by_key[] = {&o.show,        &o.upper_row, &o.middle_row, &o.lower_row,  &o.upper_left,
                                  &o.upper_right, &o.centre,    &o.lower_left, &o.lower_right};  // "Val1".."Val9"
  for (char c : chosen) *by_key[c - '1'] = 1;
  return o;
}

struct SetupCase {
  const char* chosen;
  int interval;
  const char* tag;
  TwipPoint on_1920x1080;  // a stage of 28800 x 16200 twips
  TwipPoint on_1024x768;   // and of 15360 x 11520
};

TEST(ClockSetup, Placements) {
  const SetupCase cases[] = {
      {"12", 60, "1", {13100, 20}, {6380, 20}},
      {"13", 60, "1", {13100, 7100}, {6380, 4760}},
      {"14", 60, "1", {13100, 15200}, {6380, 10520}},
      {"15", 60, "0", {20, 20}, {20, 20}},
      {"16", 60, "0", {26150, 20}, {12710, 20}},
      {"17", 60, "0", {13100, 7100}, {6380, 4760}},
      {"18", 60, "0", {20, 15200}, {20, 10520}},
      {"19", 60, "0", {26150, 15200}, {12710, 10520}},
      {"1", 60, "", {960, 6120}, {960, 6120}},            // no choice: the design place, unset mode
      {"", 0, "", {960, 6120}, {960, 6120}},              // nothing at all
      {"123", 60, "", {13100, 7100}, {6380, 4760}},       // two rows: unset mode, the later rules win
      {"1259", 60, "1", {26150, 15200}, {12710, 10520}},  // one row, two places: scrolling
      {"125", 60, "0", {13100, 20}, {6380, 20}},          // one of each kind: fixed wins
      {"3", 0, "1", {13100, 7100}, {6380, 4760}},         // clock off: placed but never run
  };
  for (const auto& c : cases) {
    for (const auto& [stage, place] :
         {std::pair{TwipSize{28800, 16200}, c.on_1920x1080}, std::pair{TwipSize{15360, 11520}, c.on_1024x768}}) {
      FakeRuntime rt;
      rt.stage = stage;
      Timer clock_timer;
      clock_timer.SetInterval(99);
      TextElement label{960, 6120, 2655, 735, "label1", {}, kClockFont};
      SetupClock(rt, Options(c.chosen), clock_timer, label);
      SCOPED_TRACE(std::string("Val ") + c.chosen + " on a stage " + std::to_string(stage.width));
      EXPECT_EQ(clock_timer.Interval(), c.interval);
      EXPECT_EQ(clock_timer.tag, c.tag);
      EXPECT_EQ(label.left, place.x);
      EXPECT_EQ(label.top, place.y);
    }
  }
}

// "2:29:29 PM" is wider than the 2655-twip box, and an italic's last letter
// leans out of it: at a standing place the text's ink is kept on the screen,
// moved left or up just enough; a scrolling clock grows to it in its place.
TEST(ClockPlace, AStandingClockKeepsItsLettersOnTheScreen) {
  const TwipRect wide{-15, 30, 3615, 720};  // ink ends at x 3600, y 750
  const TwipRect tall{0, 0, 3600, 1150};    // and at y 1150, past the lower places' 1000
  struct Case {
    const char* chosen;
    TwipRect ink;
    TwipRect shown;
  };
  const Case cases[] = {
      {"15", wide, {20, 20, 3600, 750}},
      {"16", wide, {25200, 20, 3600, 750}},
      {"17", wide, {13100, 7100, 3600, 750}},
      {"18", wide, {20, 15200, 3600, 750}},
      {"19", wide, {25200, 15200, 3600, 750}},
      {"18", tall, {20, 15050, 3600, 1150}},
      {"19", tall, {25200, 15050, 3600, 1150}},
      // Ink within the box: the box as the design places it, 5 twips past the edge.
      {"19", {0, 0, 2600, 700}, {26150, 15200, 2655, 735}},
      // Scrolling rows show all their letters too, but enter and leave by design.
      {"12", wide, {13090, 20, 3600, 750}},
      {"14", tall, {13090, 15200, 3600, 1150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Val ") + c.chosen);
    FakeRuntime rt;
    rt.clock_ink = c.ink;
    for (const char n : std::string(c.chosen)) rt.SetKey("/opt/nupika/pelvo.ini", "time", std::string("Val") + n, "1");
    Nocto nocto(rt);
    nocto.Load();
    nocto.TimerTick(nocto.clock_timer);
    nocto.TakeDamage();
    EXPECT_EQ(nocto.Scene().clock, c.shown);
    // The element itself stays where the rules put it.
    EXPECT_EQ(nocto.clock_label.width, 2655);
  }
}

TEST(ClockPlace, PlacedAgainWhenTheStageChangesSize) {
  // 1920 x 1080 pixels (28800 x 16200 twips), then 1024 x 768 (15360 x 11520),
  // after three steps: a scrolling clock has moved 30 twips on by then.
  struct Case {
    const char* chosen;
    float left_before, top_before;
    float left_after, top_after;
  };
  const Case cases[] = {
      {"15", 20, 20, 20, 20},
      {"16", 26150, 20, 12710, 20},
      {"17", 13100, 7100, 6380, 4760},
      {"18", 20, 15200, 20, 10520},
      {"19", 26150, 15200, 12710, 10520},
      {"1", 960, 6120, 960, 6120},  // no place chosen: the design place on any stage
      // The rows keep scrolling from where they are, at their new height.
      {"12", 13070, 20, 13070, 20},
      {"13", 13070, 7100, 13070, 4760},
      {"14", 13070, 15200, 13070, 10520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Val ") + c.chosen);
    FakeRuntime rt;
    for (const char n : std::string(c.chosen)) rt.SetKey("/opt/nupika/pelvo.ini", "time", std::string("Val") + n, "1");
    Nocto nocto(rt);
    nocto.Load();
    for (int i = 0; i < 3; ++i) nocto.TimerTick(nocto.clock_timer);
    EXPECT_EQ(nocto.clock_label.left, c.left_before);
    EXPECT_EQ(nocto.clock_label.top, c.top_before);
    // The options are the load's: a file changed since is not read again.
    rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val7", "1");
    rt.stage = {15360, 11520};
    nocto.StageChanged();
    EXPECT_EQ(nocto.clock_label.left, c.left_after);
    EXPECT_EQ(nocto.clock_label.top, c.top_after);
    // Drawn at the new place.
    nocto.TakeDamage();
    EXPECT_EQ(nocto.Scene().clock.left, c.left_after);
    EXPECT_EQ(nocto.Scene().clock.top, c.top_after);
  }
}

TEST(ClockPlace, AStageChangeBeforeTheLoadMovesNothing) {
  // A daemon's window reports its size before the saver has loaded.
  FakeRuntime rt;
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val9", "1");
  Nocto nocto(rt);
  nocto.StageChanged();
  EXPECT_EQ(nocto.clock_label.left, 960);
  EXPECT_EQ(nocto.clock_label.top, 6120);
}

TEST(ClockPlace, TextWiderThanTheScreenShowsItsStart) {
  const TextElement label{26150, 20, 2655, 735, "x", {}, kClockFont};
  Timer fixed;
  fixed.tag = "0";
  const TwipRect shown = ShownClockRect(label, fixed, TwipRect{-30, 0, 40000, 700}, {28800, 16200});
  EXPECT_EQ(shown.left, 30);
}

TEST(ClockSetup, ReadsTheNineOptionsFromTheSettingsFile) {
  FakeRuntime rt;
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val1", "1");
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val6", "1");
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val2", "0");
  Nocto nocto(rt);
  nocto.Load();
  EXPECT_EQ(nocto.clock_timer.Interval(), 60);
  EXPECT_EQ(nocto.clock_timer.tag, "0");
  EXPECT_EQ(nocto.clock_label.left, 26150);
  EXPECT_EQ(nocto.clock_label.top, 20);
}

struct StepCase {
  const char* name;
  const char* tag;
  float left;
  std::int16_t colour, ticks;
  // after
  float left_after;
  std::int16_t colour_after, ticks_after;
  int shown;  // palette entry now set, -1 for no change
};

TEST(ClockStep, OneTick) {
  const StepCase cases[] = {
      {"first tick sets colour 6 at once", "1", 13100, 0, 0, 13090, 7, 1, 6},
      {"colours last 51 ticks", "1", 13100, 7, 50, 13090, 7, 51, -1},
      {"the 51st tick moves on", "1", 13100, 7, 51, 13090, 8, 1, 7},
      {"colour 15 shows for one tick", "1", 13100, 15, 51, 13090, 16, 1, 15},
      {"after 15 comes 6 in the same tick", "1", 13100, 16, 2, 13090, 7, 1, 6},
      {"partly off the left edge: six times as fast", "1", -2600, 7, 1, -2660, 7, 2, -1},
      {"past -2650 it wraps to W and moves on", "1", -2660, 7, 1, 28750, 7, 2, -1},
      {"partly off the right edge", "1", 26200, 7, 1, 26140, 7, 2, -1},
      {"fully on screen at the left edge", "1", 10, 7, 1, 0, 7, 2, -1},
      {"fixed clock never moves", "0", -100, 7, 1, -100, 7, 2, -1},
      {"unset mode stands still", "", 960, 0, 0, 960, 7, 1, 6},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    rt.time_of_day = "23:59:58";
    Timer clock_timer;
    clock_timer.tag = c.tag;
    TextElement label{c.left, 20, 2655, 735, "label1", {}, kClockFont};
    ClockState state{c.colour, c.ticks};
    StepClock(rt, state, clock_timer, label);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(label.left, c.left_after);
    EXPECT_EQ(state.colour, c.colour_after);
    EXPECT_EQ(state.ticks, c.ticks_after);
    EXPECT_EQ(label.text, "23:59:58");
    if (c.shown < 0) {
      EXPECT_FALSE(label.colour.has_value());
    } else {
      EXPECT_EQ(label.colour, PaletteColour(c.shown));
    }
  }
}

TEST(ClockStep, CyclesThroughTheTenColours) {
  FakeRuntime rt;
  Timer clock_timer;
  clock_timer.tag = "0";
  TextElement label{20, 20, 2655, 735, "label1", {}, kClockFont};
  ClockState state;
  std::string order;
  std::optional<Rgb> last;
  for (int tick = 0; tick < 9 * 51 + 2; ++tick) {
    StepClock(rt, state, clock_timer, label);
    if (label.colour != last) {
      for (int i = 6; i <= 15; ++i)
        if (PaletteColour(i) == *label.colour) order += std::to_string(i) + " ";
      last = label.colour;
    }
  }
  // 6..14 for 51 ticks each, 15 for one tick, then 6 again.
  EXPECT_EQ(order, "6 7 8 9 10 11 12 13 14 15 6 ");
  EXPECT_EQ(PaletteColour(6), (Rgb{128, 128, 0}));
  EXPECT_EQ(PaletteColour(7), (Rgb{192, 192, 192}));
  EXPECT_EQ(PaletteColour(15), (Rgb{255, 255, 255}));
}

TEST(ClockScene, NamesTheClocksFaceForEveryPainter) {
  FakeRuntime rt;
  Nocto nocto(rt);
  const TextFont& font = nocto.Scene().clock_font;
  ASSERT_EQ(font.families.size(), 2u);
  EXPECT_STREQ(font.families[0], "Times New Roman");
  EXPECT_STREQ(font.families[1], "Liberation Serif");
  EXPECT_EQ(font.points, 36.0f);
  EXPECT_TRUE(font.bold);
  EXPECT_TRUE(font.italic);
}

TEST(ClockScene, ShownOnlyWithAColourOfItsOwnAndAText) {
  struct Case {
    std::optional<Rgb> colour;
    const char* text;
    bool shown;
  };
  for (const Case c : {Case{std::nullopt, "label1", false}, Case{Rgb{128, 128, 0}, "", false},
                       Case{Rgb{128, 128, 0}, "9:05:07", true}, Case{std::nullopt, "", false}}) {
    SaverScene scene;
    scene.clock_colour = c.colour;
    scene.clock_text = c.text;
    EXPECT_EQ(scene.ClockShown(), c.shown) << c.text;
  }
  // Before the first step the clock is "label1" in the default colour: unseen.
  FakeRuntime rt;
  rt.SetKey("/opt/nupika/pelvo.ini", "time", "Val1", "1");
  Nocto nocto(rt);
  nocto.Load();
  EXPECT_FALSE(nocto.Scene().ClockShown());
  nocto.TimerTick(nocto.clock_timer);
  nocto.TakeDamage();
  EXPECT_TRUE(nocto.Scene().ClockShown());
}

}  // namespace
}  // namespace nupika
