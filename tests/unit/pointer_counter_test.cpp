// The display counter a backend keeps for the pointer when its system keeps
// none: each step's value, when the pointer shows, and its two ends.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cursor.h"
#include "fake_runtime.h"
#include "pointer_counter.h"

namespace nupika {
namespace {

struct StepCase {
  const char* name;
  int start;
  std::string steps;  // 's' shows, 'h' hides
  std::vector<int> values;
  bool visible;  // after the last step
};

TEST(PointerCounter, EachStepGivesTheNewValue) {
  const StepCase cases[] = {
      {"fresh counter shows the pointer", 0, "", {}, true},
      {"one hide hides it", 0, "h", {-1}, false},
      {"hides pile up and need as many shows", 0, "hhss", {-1, -2, -1, 0}, true},
      {"shows above zero stay visible", 0, "ssh", {1, 2, 1}, true},
      {"a counter already low goes lower", -3, "hs", {-4, -3}, false},
      {"past the top it wraps to the bottom", INT_MAX, "sh", {INT_MIN, INT_MAX}, true},
      {"past the bottom it wraps to the top", INT_MIN, "hs", {INT_MAX, INT_MIN}, false},
  };
  for (const StepCase& c : cases) {
    PointerCounter counter{c.start};
    EXPECT_EQ(counter.Visible(), c.start >= 0) << c.name;
    std::vector<int> values;
    for (char step : c.steps) {
      values.push_back(counter.Change(step == 's'));
      EXPECT_EQ(counter.Value(), values.back()) << c.name;
    }
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(counter.Visible(), c.visible) << c.name;
  }
}

TEST(PointerCounter, SaverHidesAndRestoresFromEitherEnd) {
  // The saver reads 16 bits of the counter and steps until they say hidden
  // or shown: at the ends of an int that must still come to a stop.
  for (int entry : {INT_MAX, INT_MIN, INT_MIN + 1, 32767, -32768}) {
    testing::FakeRuntime rt;
    rt.cursor = PointerCounter{entry};
    HideCursor(rt);
    EXPECT_LT(static_cast<std::int16_t>(rt.cursor.Value()), 0) << entry;
    EXPECT_THROW(QuitSaver(rt), testing::ProgramEnded);
    EXPECT_GE(static_cast<std::int16_t>(rt.cursor.Value()), 0) << entry;
  }
}

}  // namespace
}  // namespace nupika
