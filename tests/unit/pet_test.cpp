/*
 * Drives the pet's tick function against a fake runtime and checks where the pet goes, which
 * picture it shows and when it picks a new action. The fixture holds the runtime, the pet's state,
 * its picture and a random source, and each tick updates them in place, so every result depends on
 * the ticks before it. Single steps are checked from a table, then short runs of walking and
 * nibbling, and last a million ticks for the limits. The mapping from random number to action is
 * tested by itself first, since the later expectations build on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_runtime.h"
#include "pet.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

// 1920 x 1080 pixels: W = 28800, H = 16200 twips; the edge bounds are
// left 100 .. 27300 and top 100 .. 14700.
class Walker : public ::testing::Test {
 protected:
  FakeRuntime rt;
  PetState state;
  PictureElement pet;
  PetRandom random;

  void Tick() { StepPet(rt, state, pet, random); }
  // The first draw of a fresh generator, which must be the same each time: a tick that makes the
  // first choice of a test is compared with it. It holds only if nothing was drawn from the
  // fixture's generator before.
  static std::int16_t FirstChoice() {
    PetRandom fresh;
    return ActionFor(fresh.Next());
  }
};

// The fraction is dropped, so 0.1 gives 1.5 and action 1, while 0.2 gives 2. The last case is the
// largest float below one, which must still give 5 and not round up to 6.
TEST(ActionFor, WholePartOfFiveRPlusOne) {
  const std::pair<float, int> cases[] = {
      {0.0f, 1}, {0.1f, 1}, {0.2f, 2}, {0.4f, 3}, {0.6f, 4}, {0.8f, 5}, {1.0f - 1.0f / 16777216.0f, 5}};
  for (auto [r, action] : cases) EXPECT_EQ(ActionFor(r), action) << r;
}

TEST(PetRandom, NeverReachesOneAndCoversEveryAction) {
  PetRandom random;
  int seen[6] = {};
  for (int i = 0; i < 100000; ++i) {
    const float r = random.Next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    // The asserts above keep the index in range: a draw of exactly one would give action 6, past
    // the end of the array.
    ++seen[ActionFor(r)];
  }
  for (int action = 1; action <= 5; ++action) EXPECT_NEAR(seen[action], 20000, 1000) << action;
}

struct StepCase {
  const char* name;
  PetState before;
  float left, top;
  Picture picture_before;
  // after
  float left_after, top_after;
  Picture picture_after;
  std::int16_t toggle_after;
  bool chooses;  // a new action was chosen this tick
};

// A walking step is 50 twips across and 20 down or up; crossing a bound then pushes the pet back
// 70 across or 30 vertically and ends the action. So 149 - 50 = 99 is under 100 and becomes 169,
// and 14690 + 20 = 14710 is over 14700 and becomes 14680.
TEST_F(Walker, OneStep) {
  using P = Picture;
  // clang-format off
  const StepCase cases[] = {
      {"left walk ending at 99 is nudged to 169", {1, 0, 0, 0, 0}, 149, 5000, P::None, 169, 5020, P::Nups1, 1, true},
      {"left walk ending at exactly 100 goes on", {1, 0, 0, 0, 0}, 150, 5000, P::None, 100, 5020, P::Nups1, 1, false},
      {"both bounds crossed: only the horizontal nudge", {3, 0, 0, 0, 0}, 120, 110, P::None, 140, 90, P::Nups5, 1, true},
      {"right bound", {2, 0, 1, 0, 0}, 27260, 5000, P::None, 27240, 5020, P::Nups3, 2, true},
      {"bottom bound", {2, 0, 0, 0, 0}, 5000, 14690, P::None, 5050, 14680, P::Nups3, 1, true},
      {"top bound", {4, 0, 0, 0, 0}, 5000, 115, P::None, 5050, 125, P::Nups7, 1, true},
      {"tick 101 neither moves nor changes the picture", {2, 100, 0, 0, 0}, 5000, 5000, P::Nups3, 5000, 5000, P::Nups3, 0, true},
      {"second step frame resets the toggle", {2, 10, 2, 0, 0}, 5000, 5000, P::Nups3, 5050, 5020, P::Nups4, 1, false},
      {"first step frame", {3, 10, 1, 0, 0}, 5000, 5000, P::Nups6, 4950, 4980, P::Nups5, 2, false},
      {"a toggle past 2 shows only the first frame", {4, 10, 5, 0, 0}, 5000, 5000, P::Nups7, 5050, 4980, P::Nups7, 6, false},
      {"the toggle stops at the 16-bit limit", {1, 10, 32767, 0, 0}, 5000, 5000, P::Nups1, 4950, 5020, P::Nups1, 32767, false},
      {"action 0 walks as 1", {0, 0, 0, 0, 0}, 5000, 5000, P::None, 4950, 5020, P::Nups1, 1, false},
      {"an unknown action walks as 1", {7, 0, 2, 0, 0}, 5000, 5000, P::None, 4950, 5020, P::Nups2, 1, false},
      {"a negative action walks as 1", {-3, 0, 0, 0, 0}, 5000, 5000, P::None, 4950, 5020, P::Nups1, 1, false},
      {"nibble inside the margin is cut short on its first tick", {5, 0, 2, 0, 0}, 50, 5000, P::Nups2, 120, 5000, P::Hima1, 3, true},
      {"nibble past tick 80 shows the shell", {5, 84, 2, 1, 0}, 5000, 5000, P::Hima1, 5000, 5000, P::Hima4, 1, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    state = c.before;
    pet = {};
    pet.left = c.left;
    pet.top = c.top;
    pet.picture = c.picture_before;
    // Starts the random sequence over, or a choice in an earlier case would shift the one compared
    // with FirstChoice.
    random = PetRandom{};
    Tick();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pet.left, c.left_after);
    EXPECT_EQ(pet.top, c.top_after);
    EXPECT_EQ(pet.picture, c.picture_after);
    EXPECT_EQ(state.step_toggle, c.toggle_after);
    if (c.chooses) {
      EXPECT_EQ(state.action, FirstChoice());
      EXPECT_EQ(state.action_ticks, 0);
      EXPECT_EQ(state.idle_frame, 0);
    } else {
      // The stored action stays as it was even when it is out of range: 0, 7 and -3 walk as 1 but
      // are not rewritten.
      EXPECT_EQ(state.action, c.before.action);
      EXPECT_GT(state.action_ticks, c.before.action_ticks);
    }
  }
}

TEST_F(Walker, FirstTickFromTheStart) {
  PlacePet(rt, pet);
  EXPECT_EQ(pet.left, 23800.0f);
  EXPECT_EQ(pet.picture, Picture::None);
  EXPECT_EQ(pet.size.width, 0.0f);  // invisible until the first tick
  Tick();
  EXPECT_EQ(pet.left, 23750.0f);
  EXPECT_EQ(pet.top, 50.0f);  // 20 down, then pushed 30 off the top edge
  EXPECT_EQ(pet.picture, Picture::Nups1);
  EXPECT_EQ(pet.size.width, 1500.0f);
  EXPECT_EQ(state.action, FirstChoice());
  EXPECT_EQ(state.action_ticks, 0);
}

TEST_F(Walker, WalkShowsTheFirstFrameTwiceThenAlternates) {
  state.action = 2;
  pet.left = pet.top = 5000;
  std::vector<Picture> shown;
  for (int i = 0; i < 6; ++i) {
    Tick();
    shown.push_back(pet.picture);
  }
  using P = Picture;
  // The toggle starts at 0, which shows the first frame and goes to 1; from there 1 shows the
  // first frame and 2 the second, so the extra first frame comes only at the start.
  EXPECT_EQ(shown, (std::vector<P>{P::Nups3, P::Nups3, P::Nups4, P::Nups3, P::Nups4, P::Nups3}));
}

TEST_F(Walker, NibbleLastsTwentyFiveTicksInPlace) {
  state.action = 5;
  pet.left = pet.top = 5000;
  std::vector<Picture> shown;
  for (int i = 0; i < 25; ++i) {
    Tick();
    shown.push_back(pet.picture);
    ASSERT_EQ(state.action, 5) << "tick " << i + 1;
  }
  using P = Picture;
  std::vector<P> expected;
  // Five rounds of four frames make 20 ticks, and the shell fills the other five.
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {P::Hima1, P::Hima2, P::Hima3, P::Hima2});
  expected.insert(expected.end(), 5, P::Hima4);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(state.step_toggle, 1);
  Tick();  // the 26th tick only chooses
  EXPECT_EQ(pet.picture, P::Hima4);
  EXPECT_EQ(pet.left, 5000.0f);
  EXPECT_EQ(pet.top, 5000.0f);
  EXPECT_EQ(state.action_ticks, 0);
}

// A long run from the start: the state stays in range and, between ticks,
// the pet stays wholly on the screen: left within 100 .. W - 1500 and top
// within 50 .. H - 1500 twips (measured over this run; a nudge always wins
// back more than a step takes). And it reaches every side.
TEST_F(Walker, MillionTicksStayOnTheStage) {
  PlacePet(rt, pet);
  float min_left = 1e9f, max_left = -1e9f, min_top = 1e9f, max_top = -1e9f;
  int actions[6] = {};
  for (int i = 0; i < 1000000; ++i) {
    Tick();
    ASSERT_GE(state.action, 1);
    ASSERT_LE(state.action, 5);
    ASSERT_GE(state.action_ticks, 0);
    // The count may rest at 100, but the tick that would pass it chooses a new action and sets it
    // back to 0.
    ASSERT_LE(state.action_ticks, 100);
    ASSERT_GE(state.idle_frame, 0);
    ASSERT_LE(state.idle_frame, 3);
    ASSERT_TRUE(state.idle_returning == 0 || state.idle_returning == 1);
    ASSERT_GE(state.step_toggle, 0);
    // Taken after the tick, so the starting place, with its top at 0, does not count towards the
    // limits.
    min_left = std::min(min_left, pet.left);
    max_left = std::max(max_left, pet.left);
    min_top = std::min(min_top, pet.top);
    max_top = std::max(max_top, pet.top);
    ++actions[state.action];
  }
  const TwipSize stage = rt.stage;
  EXPECT_GE(min_left, 100.0f);
  EXPECT_LE(max_left, stage.width - 1500.0f);
  EXPECT_GE(min_top, 50.0f);
  EXPECT_LE(max_top, stage.height - 1500.0f);
  // It wanders the whole screen, not one corner.
  EXPECT_LT(min_left, 200.0f);
  EXPECT_GT(max_left, stage.width - 1600.0f);
  EXPECT_LT(min_top, 200.0f);
  EXPECT_GT(max_top, stage.height - 1600.0f);
  for (int a = 1; a <= 5; ++a) EXPECT_GT(actions[a], 0) << a;
}

}  // namespace
}  // namespace nupika
