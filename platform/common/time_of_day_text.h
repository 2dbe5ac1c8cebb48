// The time of day's text, formatted anew only when the second changes: the
// clock asks for it at every step, some sixteen times a second, and
// formatting it (time zone, locale) at each ask costs a fifth of the saver's
// own work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace nupika {

class TimeOfDayText {
 public:
  // The text of the second `second` (whole seconds as the system's clock
  // counts them): what `format()` gives, asked only when `second` is not
  // the second last formatted, whichever way the clock went.
  template <class Format>
  const std::string& At(std::int64_t second, Format&& format) {
    if (second != second_) {
      text_ = std::forward<Format>(format)();
      second_ = second;
    }
    return text_;
  }

 private:
  std::optional<std::int64_t> second_;
  std::string text_;
};

}  // namespace nupika
