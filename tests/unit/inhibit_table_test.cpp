/*
 * Plays scripted bus clients against the inhibit table and checks each answer together with the
 * overall inhibited flag. A story starts a fresh table at a chosen count, then runs its steps in
 * order, so the cookies expected later depend on the grants before them. The limit on one owner's
 * inhibits has a test of its own, because it loops up to the table's constant.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "inhibit_table.h"

namespace nupika::idle {
namespace {

using Release = InhibitTable::Release;

// One step of a client's life on the bus, and what the table answers.
struct Step {
  enum Kind { kInhibit, kUnInhibit, kLeave } kind;
  std::string owner;
  std::uint32_t cookie;  // kInhibit: the cookie expected; kUnInhibit: the one given; kLeave: how many end
  // Compared only on kUnInhibit steps. A row that writes `{}` here gets the enumerator whose value
  // is zero, not this default, so such rows rely on kReleased being that one.
  Release release = Release::kReleased;
  bool inhibited_after = true;
};

struct Story {
  const char* name;
  // The count stands here before the first grant: 0 makes the first cookie 1, while 0xFFFFFFFE
  // gives 0xFFFFFFFF and then 1, since 0 is skipped.
  std::uint32_t start_after;
  std::vector<Step> steps;
};

class InhibitStories : public testing::TestWithParam<Story> {};

TEST_P(InhibitStories, EachStepAnswersAndLeavesTheFlag) {
  InhibitTable table(GetParam().start_after);
  EXPECT_FALSE(table.Inhibited());
  int n = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(testing::Message() << "step " << ++n);
    switch (step.kind) {
      case Step::kInhibit:
        EXPECT_EQ(table.Inhibit(step.owner), step.cookie);
        break;
      case Step::kUnInhibit:
        EXPECT_EQ(table.UnInhibit(step.owner, step.cookie), step.release);
        break;
      case Step::kLeave:
        // For a leaving owner the cookie field holds a count: two inhibits held by ":1.5" give 2,
        // an owner holding none gives 0.
        EXPECT_EQ(table.OwnerLeft(step.owner), step.cookie);
        break;
    }
    // Checked after refused steps too, so a wrong owner's release that quietly dropped the inhibit
    // would show here.
    EXPECT_EQ(table.Inhibited(), step.inhibited_after);
  }
}

// clang-format off
const Story kStories[] = {
    {"released_by_its_cookie", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kUnInhibit, ":1.5", 1, Release::kReleased, false}}},
    {"a_player_that_crashes_holds_nothing", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kInhibit, ":1.5", 2}, {Step::kLeave, ":1.5", 2, {}, false},
      // Its cookies are gone with it; a late release changes nothing.
      {Step::kUnInhibit, ":1.5", 1, Release::kNotHeld, false}}},
    {"one_client_leaving_keeps_the_others_inhibit", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kInhibit, ":1.7", 2}, {Step::kLeave, ":1.5", 1},
      {Step::kLeave, ":1.9", 0}, {Step::kUnInhibit, ":1.7", 2, Release::kReleased, false}}},
    {"another_clients_cookie_is_refused_and_stays", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kUnInhibit, ":1.7", 1, Release::kNotYours},
      {Step::kUnInhibit, ":1.5", 1, Release::kReleased, false}}},
    {"unknown_and_twice_released_cookies_change_nothing", 0,
     {{Step::kUnInhibit, ":1.5", 0, Release::kNotHeld, false},
      {Step::kUnInhibit, ":1.5", 77, Release::kNotHeld, false},
      {Step::kInhibit, ":1.5", 1},
      {Step::kUnInhibit, ":1.5", 1, Release::kReleased, false},
      {Step::kUnInhibit, ":1.5", 1, Release::kNotHeld, false}}},
    {"many_inhibits_of_one_client_end_one_by_one", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kInhibit, ":1.5", 2}, {Step::kInhibit, ":1.5", 3},
      {Step::kUnInhibit, ":1.5", 2}, {Step::kUnInhibit, ":1.5", 3}, {Step::kUnInhibit, ":1.5", 1, {}, false}}},
    {"a_released_cookie_is_not_handed_out_again_soon", 0,
     {{Step::kInhibit, ":1.5", 1}, {Step::kUnInhibit, ":1.5", 1, {}, false}, {Step::kInhibit, ":1.7", 2},
      // The first client's stale cookie does not release the new inhibit.
      {Step::kUnInhibit, ":1.5", 1, Release::kNotHeld}}},
    {"the_count_wraps_past_0", 0xFFFFFFFEu,
     {{Step::kInhibit, ":1.5", 0xFFFFFFFFu}, {Step::kInhibit, ":1.5", 1}, {Step::kUnInhibit, ":1.5", 0xFFFFFFFFu},
      {Step::kInhibit, ":1.5", 2}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(InhibitTable, InhibitStories, testing::ValuesIn(kStories),
                         [](const testing::TestParamInfo<Story>& info) { return std::string(info.param.name); });

TEST(InhibitTable, AClientIsRefusedPastItsShareAndOthersAreNot) {
  InhibitTable table;
  // ASSERT rather than EXPECT, as the counts below mean nothing unless each of these was granted.
  for (std::size_t i = 0; i < InhibitTable::kMostPerOwner; ++i) ASSERT_TRUE(table.Inhibit(":1.5"));
  EXPECT_EQ(table.Inhibit(":1.5"), std::nullopt);
  EXPECT_EQ(table.HeldBy(":1.5"), InhibitTable::kMostPerOwner);
  EXPECT_TRUE(table.Inhibit(":1.7"));
  // A release makes room again.
  ASSERT_EQ(table.UnInhibit(":1.5", 1), Release::kReleased);
  EXPECT_TRUE(table.Inhibit(":1.5"));
  // One released and one granted since the refusal, so the owner is back at its full share.
  EXPECT_EQ(table.OwnerLeft(":1.5"), InhibitTable::kMostPerOwner);
  // The inhibit of ":1.7" is still held and keeps the flag up.
  EXPECT_TRUE(table.Inhibited());
}

}  // namespace
}  // namespace nupika::idle
