// Numbers in the settings file: text to whole numbers and back, the same on
// every system and in every locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nupika {

// `text` as a decimal number rounded to a whole number, halves to the even
// neighbour ("2.5" -> 2, "-1.5" -> -2), exactly on the digits. Accepted:
// optional blanks (space, tab), an optional sign, digits with an optional
// fraction after "." (at least one digit in all: "5.", ".5"), optional
// blanks. Anything else ("1e5", "0x10", "1,5", "+", ".", full-width digits,
// a NUL) is not a number. Nothing when it is not a number or the rounded
// value lies outside [min, max]; magnitudes from 10^18 up count as outside
// any range.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

// WholeNumber in the range of the type, `fallback` when there is none.
std::int16_t ToInt16(std::string_view text, std::int16_t fallback);
std::int32_t ToInt32(std::string_view text, std::int32_t fallback);

// Plain decimal text: "-120", "0", "855"; no blank, no grouping.
std::string NumberText(std::int64_t n);

}  // namespace nupika
