// The outputs of a Wayland desktop as they come and go: one surface each,
// and the one output the pet and the clock play on.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "output_table.h"

namespace nupika {
namespace {

struct StageCase {
  std::vector<OutputId> outputs;
  std::optional<OutputId> pointer;
  std::optional<OutputId> stage;
};

class StageChoice : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageChoice, ThePointersOutputElseTheFirstReported) {
  const StageCase& c = GetParam();
  EXPECT_EQ(ChooseStage(c.outputs, c.pointer), c.stage);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outputs, StageChoice,
                         ::testing::Values(StageCase{{}, std::nullopt, std::nullopt},
                                           StageCase{{}, 7, std::nullopt},
                                           StageCase{{9, 4, 6}, std::nullopt, 9},  // first reported, not lowest
                                           StageCase{{9, 4, 6}, 6, 6},
                                           StageCase{{9, 4, 6}, 5, 9}));  // the pointer on no output of ours
// clang-format on

// A surface that counts how many of its kind are alive: the table must let
// go of each surface with its output, and of none other.
struct Surface {
  explicit Surface(int& alive) : alive(alive) { ++alive; }
  ~Surface() { --alive; }
  int& alive;
};

class Outputs : public ::testing::Test {
 protected:
  Surface& Add(OutputId id) { return table.Add(id, std::make_unique<Surface>(alive)); }
  std::vector<OutputId> Ids() const {
    std::vector<OutputId> ids;
    for (const auto& e : table.Entries()) ids.push_back(e.id);
    return ids;
  }
  int alive = 0;
  OutputTable<Surface> table;
};

TEST_F(Outputs, EachOutputHasItsOwnSurfaceAndLosesItWithTheOutput) {
  Surface& a = Add(30);
  Surface& b = Add(31);
  EXPECT_NE(&a, &b);
  EXPECT_EQ(alive, 2);
  // An output reported again keeps the surface it has.
  EXPECT_EQ(&Add(30), &a);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(table.Find(31), &b);
  EXPECT_FALSE(table.Remove(31));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(table.Find(31), nullptr);
  EXPECT_FALSE(table.Remove(31));  // gone already
  EXPECT_FALSE(table.Remove(99));  // never ours
  EXPECT_EQ(Ids(), std::vector<OutputId>{30});
}

TEST_F(Outputs, TheStageStaysPutAsOthersComeAndGoAndAsThePointerCrosses) {
  EXPECT_EQ(table.Stage(), std::nullopt);
  EXPECT_EQ(table.StageSurface(), nullptr);
  Surface& first = Add(5);
  Add(3);
  EXPECT_EQ(table.Stage(), 5u);
  EXPECT_EQ(table.StageSurface(), &first);
  table.PointerOn(3);  // the pet does not jump after the pointer
  Add(8);
  EXPECT_FALSE(table.Remove(8));
  EXPECT_EQ(table.Stage(), 5u);
}

struct StageGoneCase {
  const char* name;
  std::vector<OutputId> added;
  std::optional<OutputId> pointer;  // where the pointer last entered
  OutputId removed;
  std::optional<OutputId> next_stage;
};

class StageGone : public Outputs, public ::testing::WithParamInterface<StageGoneCase> {};

TEST_P(StageGone, IsChosenAnewAmongTheOutputsLeft) {
  const StageGoneCase& c = GetParam();
  for (OutputId id : c.added) Add(id);
  if (c.pointer) table.PointerOn(*c.pointer);
  EXPECT_TRUE(table.Remove(c.removed));
  EXPECT_EQ(table.Stage(), c.next_stage);
  EXPECT_EQ(table.StageSurface(), c.next_stage ? table.Find(*c.next_stage) : nullptr);
  EXPECT_EQ(alive, static_cast<int>(c.added.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, StageGone,
                         ::testing::Values(StageGoneCase{"next_reported", {5, 3, 8}, std::nullopt, 5, 3},
                                           StageGoneCase{"the_pointers", {5, 3, 8}, 8, 5, 8},
                                           // The pointer was on the stage itself: that says nothing now.
                                           StageGoneCase{"pointer_went_with_it", {5, 3, 8}, 5, 5, 3},
                                           StageGoneCase{"last_one", {5}, std::nullopt, 5, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outputs, AnOutputAfterNoneBecomesTheStage) {
  Add(1);
  EXPECT_TRUE(table.Remove(1));
  EXPECT_EQ(table.Stage(), std::nullopt);
  Add(2);
  EXPECT_EQ(table.Stage(), 2u);
  // All at once (the connection closing): every surface goes, and the
  // pointer's last output is forgotten with them.
  Add(3);
  table.PointerOn(3);
  table.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(table.Stage(), std::nullopt);
  Add(4);
  Add(3);
  EXPECT_EQ(table.Stage(), 4u);
}

}  // namespace
}  // namespace nupika
