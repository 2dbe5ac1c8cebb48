#include "conversions.h"

#include <charconv>
#include <limits>

namespace nupika {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The whole part, as a magnitude that stops growing once it reaches
  // kBeyond (so 100 KB of digits cannot overflow it); leading zeros cost
  // nothing.
  constexpr std::uint64_t kBeyond = 1'000'000'000'000'000'000;
  std::uint64_t magnitude = 0;
  std::size_t digits = 0;
  for (; i < n && IsDigit(text[i]); ++i, ++digits) {
    if (magnitude < kBeyond) magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
  }

  // The fraction decides the rounding by its first digit and whether any
  // digit after that is nonzero.
  int first = -1;
  bool rest_nonzero = false;
  if (i < n && text[i] == '.') {
    for (++i; i < n && IsDigit(text[i]); ++i, ++digits) {
      if (first < 0) first = text[i] - '0';
      else if (text[i] != '0') rest_nonzero = true;
    }
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (digits == 0 || i != n) return std::nullopt;

  const bool up = first > 5 || (first == 5 && (rest_nonzero || magnitude % 2 == 1));
  if (up && magnitude < kBeyond) ++magnitude;
  if (magnitude >= kBeyond) return std::nullopt;
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::int16_t ToInt16(std::string_view text, std::int16_t fallback) {
  const auto value =
      WholeNumber(text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
  return value ? static_cast<std::int16_t>(*value) : fallback;
}

std::int32_t ToInt32(std::string_view text, std::int32_t fallback) {
  const auto value =
      WholeNumber(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  return value ? static_cast<std::int32_t>(*value) : fallback;
}

std::string NumberText(std::int64_t n) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, n);
  return std::string(text, result.ptr);
}

}  // namespace nupika
