#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cursor.h"
#include "exit_rules.h"
#include "fake_runtime.h"
#include "nocto.h"

namespace nupika {
namespace {

using testing::FakeRuntime;
using testing::ProgramEnded;

// The index of the move that ends the saver, -1 for none.
int QuitsAt(const std::vector<std::pair<float, float>>& moves) {
  ExitState state;
  for (int i = 0; i < static_cast<int>(moves.size()); ++i) {
    if (CountMove(state, moves[i].first, moves[i].second)) return i;
  }
  return -1;
}

struct MoveCase {
  const char* name;
  std::vector<std::pair<float, float>> moves;
  int quits_at;  // index of the move that ends the saver, -1 for none
};

TEST(CountMove, ThirdChangeOfPositionEnds) {
  const MoveCase cases[] = {
      {"first move at the origin is no change", {{0, 0}, {15, 0}, {30, 0}}, -1},
      {"first move elsewhere counts", {{15, 15}, {30, 15}, {45, 15}}, 2},
      {"repeats of one place never end it", {{15, 15}, {15, 15}, {15, 15}, {15, 15}, {15, 15}}, -1},
      {"repeats between changes", {{15, 15}, {15, 15}, {30, 30}, {30, 30}, {45, 45}}, 4},
      {"a change in y alone counts", {{0, 15}, {0, 30}, {0, 45}}, 2},
      {"back and forth counts each time", {{15, 0}, {0, 0}, {15, 0}}, 2},
      {"fractions round half to even", {{0.5f, 0}, {0, 0}, {1.5f, 0}, {2, 0}, {3, 0}}, 4},
      // Past 32767 twips (a 4K screen): a still pointer stays still.
      {"far positions repeat", {{57585, 32385}, {57585, 32385}, {57585, 32385}}, -1},
      {"far positions change", {{40000, 30000}, {50000, 35000}, {57585, 40000}}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(QuitsAt(c.moves), c.quits_at) << c.name;
}

TEST(CountMove, EverySystemsReportsEndItAtTheSameMove) {
  // What each backend reports for one user's doing, in stage twips: the
  // pointer rests at (4500, 9000) as the saver shows (or at the origin), then
  // the user moves it to (5400, 9300) and on to (6300, 9600) and (7200, 9900).
  using Moves = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    Moves reports;
    int quits_at;
  };
  const Case cases[] = {
      // X11 and Windows: the move FLTK reports, or the WM_MOUSEMOVE Windows
      // sends, as the window appears under the pointer; then the motions.
      {"X11 and Windows from a resting place", {{4500, 9000}, {5400, 9300}, {6300, 9600}}, 2},
      // Wayland: wl_pointer.enter as the surface maps, then the motions.
      {"Wayland from a resting place", {{4500, 9000}, {5400, 9300}, {6300, 9600}}, 2},
      // A system that reports the resting place twice (an enter and a move).
      {"the resting place twice", {{4500, 9000}, {4500, 9000}, {5400, 9300}, {6300, 9600}}, 3},
      // Wayland with two outputs: the second move crosses onto the other
      // output's surface, whose enter brings the place (beyond the stage).
      {"Wayland crossing outputs", {{4500, 9000}, {5400, 9300}, {20000, 9600}}, 2},
      {"X11 and Windows from the origin", {{0, 0}, {5400, 9300}, {6300, 9600}, {7200, 9900}}, 3},
      {"Wayland from the origin", {{0, 0}, {5400, 9300}, {6300, 9600}, {7200, 9900}}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(QuitsAt(c.reports), c.quits_at) << c.name;
}

TEST(Cursor, HiddenAtLeastOneStepAndRestoredToZero) {
  struct Case {
    int entry, hidden, hide_calls, restore_calls;
  };
  for (const Case c : {Case{0, -1, 1, 1}, Case{-1, -2, 1, 2}, Case{-3, -4, 1, 4}, Case{2, -1, 3, 1}}) {
    FakeRuntime rt;
    rt.cursor = PointerCounter{c.entry};
    HideCursor(rt);
    EXPECT_EQ(rt.cursor.Value(), c.hidden) << c.entry;
    EXPECT_EQ(rt.show_cursor_calls, c.hide_calls) << c.entry;
    rt.show_cursor_calls = 0;
    EXPECT_THROW(QuitSaver(rt), ProgramEnded);
    EXPECT_EQ(rt.cursor.Value(), 0) << c.entry;
    EXPECT_EQ(rt.show_cursor_calls, c.restore_calls) << c.entry;
  }
}

TEST(Cursor, CounterIsReadAsSixteenBits) {
  // A counter that only looks negative once cut to 16 bits is taken as hidden.
  FakeRuntime rt;
  rt.cursor = PointerCounter{65536};
  HideCursor(rt);
  EXPECT_EQ(rt.cursor.Value(), 65535);
}

class NoctoEvents : public ::testing::Test {
 protected:
  void SetUp() override { nocto.Load(); }
  FakeRuntime rt;
  Nocto nocto{rt};
};

TEST_F(NoctoEvents, LoadHidesThePointerAndStartsThePet) {
  EXPECT_EQ(rt.cursor.Value(), -1);
  EXPECT_EQ(nocto.pet_timer.Interval(), 70);
  EXPECT_EQ(nocto.clock_timer.Interval(), 0);
  EXPECT_EQ(nocto.pet_picture.picture, Picture::None);
}

TEST_F(NoctoEvents, AnyKeyEndsWithThePointerBack) {
  EXPECT_THROW(nocto.KeyDown(), ProgramEnded);
  EXPECT_EQ(rt.cursor.Value(), 0);
}

TEST_F(NoctoEvents, ClickOnTheSurfaceEnds) {
  nocto.MouseDown(15, 15);
  EXPECT_THROW(nocto.MouseUp(15, 15), ProgramEnded);
  EXPECT_EQ(rt.cursor.Value(), 0);
}

TEST_F(NoctoEvents, ClockRectangleSwallowsMouseEvents) {
  // The clock stands at (960, 6120), 2655 x 735, even while it shows nothing.
  const std::pair<float, float> inside[] = {{960, 6120}, {3614, 6854}, {2000, 6500}};
  for (auto [x, y] : inside) {
    nocto.MouseDown(x, y);
    nocto.MouseUp(x, y);
    nocto.MouseMove(x, y);
  }
  EXPECT_EQ(nocto.exit.move_count, 0);
  nocto.MouseDown(959, 6120);  // one twip outside
  EXPECT_THROW(nocto.MouseUp(959, 6120), ProgramEnded);
}

TEST_F(NoctoEvents, PetRectangleSwallowsMouseEventsOnceItHasAPicture) {
  nocto.TimerTick(nocto.pet_timer);
  ASSERT_NE(nocto.pet_picture.picture, Picture::None);
  const TwipRect pet = nocto.pet_picture.Rect();
  nocto.MouseMove(pet.left, pet.top);
  nocto.MouseMove(pet.left + 1499, pet.top + 1499);
  nocto.MouseDown(pet.left + 700, pet.top + 700);
  nocto.MouseUp(pet.left + 2000, pet.top + 700);  // released elsewhere: still the pet's click
  EXPECT_EQ(nocto.exit.move_count, 0);
  nocto.MouseMove(pet.left - 1, pet.top);
  EXPECT_EQ(nocto.exit.move_count, 1);
  nocto.MouseMove(pet.left + 1500, pet.top);
  EXPECT_EQ(nocto.exit.move_count, 2);
}

}  // namespace
}  // namespace nupika
