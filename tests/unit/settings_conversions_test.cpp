#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "conversions.h"

namespace nupika {
namespace {

// The numbers the settings file may hold, and what the 16-bit options and
// the 32-bit positions make of them; a fallback of 77 / 1470 shows where
// the text is no number or out of range.
TEST(Conversions, TextToWholeNumbers) {
  constexpr std::int16_t kNo16 = 77;
  constexpr std::int32_t kNo32 = 1470;
  struct Case {
    std::string text;
    std::int16_t as16;
    std::int32_t as32;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"1", 1, 1},
      {"-120", -120, -120},
      {"+5", 5, 5},
      {"007", 7, 7},
      {"-0", 0, 0},
      // Halves to the even neighbour, on the digits themselves.
      {"0.5", 0, 0},
      {"1.5", 2, 2},
      {"2.5", 2, 2},
      {"3.5", 4, 4},
      {"-0.5", 0, 0},
      {"-1.5", -2, -2},
      {"-2.5", -2, -2},
      {"2.50000000000000000000000000001", 3, 3},
      {"2.49999999999999999999999999999", 2, 2},
      {"0.5000000000000000000000000000000000", 0, 0},
      {"1.4", 1, 1},
      {"1.6", 2, 2},
      {"-0.6", -1, -1},
      {".5", 0, 0},
      {".51", 1, 1},
      {"5.", 5, 5},
      // Blanks around, never inside.
      {" 7", 7, 7},
      {"\t7 \t", 7, 7},
      {"- 7", kNo16, kNo32},
      {"7 1", kNo16, kNo32},
      // Not numbers.
      {"", kNo16, kNo32},
      {" ", kNo16, kNo32},
      {"abc", kNo16, kNo32},
      {"12abc", kNo16, kNo32},
      {"+", kNo16, kNo32},
      {"-", kNo16, kNo32},
      {".", kNo16, kNo32},
      {"-.", kNo16, kNo32},
      {"1e5", kNo16, kNo32},
      {"0x10", kNo16, kNo32},
      {"1,5", kNo16, kNo32},
      {"1.2.3", kNo16, kNo32},
      {"++1", kNo16, kNo32},
      {"\xEF\xBC\x91", kNo16, kNo32},  // full-width 1
      {std::string("1\0", 2), kNo16, kNo32},
      // clang-format off
      {std::string("\0" "1", 2), kNo16, kNo32},
      // clang-format on
      // The ranges: the rounded value must fit.
      {"32767", 32767, 32767},
      {"32767.4", 32767, 32767},
      {"32767.5", kNo16, 32768},
      {"32768", kNo16, 32768},
      {"99999", kNo16, 99999},
      {"-32768", -32768, -32768},
      {"-32768.5", -32768, -32768},
      {"-32769", kNo16, -32769},
      {"2147483647", kNo16, 2147483647},
      {"2147483648", kNo16, kNo32},
      {"-2147483648", kNo16, std::numeric_limits<std::int32_t>::min()},
      {"-2147483648.5", kNo16, std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", kNo16, kNo32},
      {"18446744073709551617", kNo16, kNo32},  // wraps to 1 in 64 bits
      {"-18446744073709551615", kNo16, kNo32},
      // Long texts: leading zeros are nothing, long digit runs are too big.
      {std::string(100 * 1024, '0') + "12", 12, 12},
      {std::string(100 * 1024, '9'), kNo16, kNo32},
      {"1." + std::string(100 * 1024, '9'), 2, 2},
      {"0.5" + std::string(100 * 1024, '0') + "1", 1, 1},
      {"1" + std::string(100 * 1024, '0'), kNo16, kNo32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
    EXPECT_EQ(ToInt16(c.text, kNo16), c.as16);
    EXPECT_EQ(ToInt32(c.text, kNo32), c.as32);
  }
}

TEST(Conversions, NumberText) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-120), "-120");
  EXPECT_EQ(NumberText(1470), "1470");
  EXPECT_EQ(NumberText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  // What we write reads back as the same number.
  for (const std::int32_t n : {-32768, -1, 855, 32767, 2147483647}) EXPECT_EQ(ToInt32(NumberText(n), 0), n);
}

}  // namespace
}  // namespace nupika
