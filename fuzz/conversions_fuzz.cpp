// The text-to-number conversions on any bytes: a result always lies in the
// range asked for, agrees with the 16- and 32-bit readers, and a plain whole
// number reads as itself; number text reads back as the number.
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "conversions.h"
#include "fuzz_input.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nupika::fuzz::Input in(data, size);
  std::int64_t min = in.Int64(), max = in.Int64();
  if (min > max) std::swap(min, max);
  const std::int64_t n = in.Int64();
  const std::string_view text = in.Rest();

  const auto value = nupika::WholeNumber(text, min, max);
  if (value) Require(*value >= min && *value <= max);

  // The range only decides whether a number is given, never which.
  const auto wide =
      nupika::WholeNumber(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  Require(value == (wide && *wide >= min && *wide <= max ? wide : std::nullopt));

  using I16 = std::numeric_limits<std::int16_t>;
  using I32 = std::numeric_limits<std::int32_t>;
  const bool in16 = wide && *wide >= I16::min() && *wide <= I16::max();
  const bool in32 = wide && *wide >= I32::min() && *wide <= I32::max();
  Require(nupika::ToInt16(text, 7) == (in16 ? *wide : 7));
  Require(nupika::ToInt32(text, 7) == (in32 ? *wide : 7));

  // Plain digits, as std::from_chars reads them.
  if (!text.empty() && text.size() < 18 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t plain = 0;
    std::from_chars(text.data(), text.data() + text.size(), plain);
    Require(wide == plain);
  }

  // Number text within the readable magnitudes reads back exactly.
  if (n > -1'000'000'000'000'000'000 && n < 1'000'000'000'000'000'000) {
    const std::string written = nupika::NumberText(n);
    Require(nupika::WholeNumber(written, n, n) == n);
    Require(nupika::WholeNumber(" " + written + ".5\t", n - 1, n + 1).has_value());
  }
  return 0;
}
