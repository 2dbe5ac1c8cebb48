/*
 * Checks how twip and pixel rectangles, written as x, y, width and height, meet, using two tables
 * of cases. Each pair is asked in both orders, since the answer must not depend on which rectangle
 * comes first. Overlap has to agree with the shared area or intersection, so touching at an edge
 * or corner does not count.
 */
#include <gtest/gtest.h>

#include "device_scale.h"
#include "forms.h"

namespace nupika {
namespace {

TEST(Overlap, TwipRectangles) {
  struct Case {
    const char* what;
    TwipRect a, b;
    // In square twips: the crossing pair shares x 50 to 100 and y 60 to 100, so 50 * 40.
    double shared;
  };
  const Case cases[] = {
      {"crossing corners", {0, 0, 100, 100}, {50, 60, 100, 100}, 50.0 * 40},
      {"one inside the other", {0, 0, 100, 100}, {10, 20, 30, 40}, 30.0 * 40},
      {"touching edges", {0, 0, 100, 100}, {100, 0, 100, 100}, 0},
      {"touching corners", {0, 0, 100, 100}, {100, 100, 5, 5}, 0},
      {"side by side, apart", {0, 0, 100, 100}, {0, 300, 100, 100}, 0},
      {"an empty one inside", {0, 0, 100, 100}, {10, 10, 0, 50}, 0},
      {"a negative size", {0, 0, 100, 100}, {50, 50, -20, 20}, 0},
      // A stored window far out: float sums there would lose the width.
      // (2^30 and 2^30 + 3328 are exact floats; 2^30 + 6600 is not.)
      {"far out", {1073741824.0f, 0, 6600, 4600}, {1073745152.0f, 0, 10000, 10000}, 3272.0 * 4600},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SharedArea(c.a, c.b), c.shared) << c.what;
    EXPECT_DOUBLE_EQ(SharedArea(c.b, c.a), c.shared) << c.what;
    EXPECT_EQ(Overlap(c.a, c.b), c.shared > 0) << c.what;
    EXPECT_EQ(Overlap(c.b, c.a), c.shared > 0) << c.what;
  }
}

TEST(Overlap, PixelRectangles) {
  struct Case {
    const char* what;
    // An empty result is compared with its place too: the larger left and top, with sizes held at
    // 0, so the pair apart gives {30, 40, 0, 0}.
    PixelRect a, b, shared;
  };
  const Case cases[] = {
      {"crossing corners", {0, 0, 10, 10}, {5, 6, 10, 10}, {5, 6, 5, 4}},
      {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {"touching edges", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},
      {"apart", {0, 0, 10, 10}, {30, 40, 5, 5}, {30, 40, 0, 0}},
      {"an empty one inside", {0, 0, 10, 10}, {4, 4, 0, 3}, {4, 4, 0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Intersection(c.a, c.b), c.shared) << c.what;
    EXPECT_EQ(Intersection(c.b, c.a), c.shared) << c.what;
    EXPECT_EQ(Overlap(c.a, c.b), !c.shared.Empty()) << c.what;
    EXPECT_EQ(Overlap(c.b, c.a), !c.shared.Empty()) << c.what;
  }
}

}  // namespace
}  // namespace nupika
