#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "time_of_day_text.h"

namespace nupika {
namespace {

TEST(TimeOfDayText, FormatsOnlyWhenTheSecondChanges) {
  struct Ask {
    std::int64_t second;
    const char* text;  // the formatter gives "t1", "t2", ... at its calls
  };
  // The clock asks many times a second; set back, it is another second too.
  // -1 is a second as well: time() answers it when it fails.
  const Ask asks[] = {
      {-1, "t1"},   {1000, "t2"}, {1000, "t2"}, {1000, "t2"}, {1001, "t3"},
      {1001, "t3"}, {999, "t4"},  {1001, "t5"}, {0, "t6"},
  };
  TimeOfDayText text;
  int calls = 0;
  for (const Ask& ask : asks) {
    EXPECT_EQ(text.At(ask.second, [&] { return "t" + std::to_string(++calls); }), ask.text) << ask.second;
  }
}

}  // namespace
}  // namespace nupika
