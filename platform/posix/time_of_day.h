// The time of day on a POSIX system, in the user's own time format.
#pragma once

#include <string>

#include "time_of_day_text.h"

namespace nupika::posix {

class TimeOfDay {
 public:
  // Takes the user's time locale for the process: only the time format
  // follows the user, and number text stays "C".
  TimeOfDay();
  // The time now as the locale's "%X" writes it, in UTF-8, in the
  // system's time zone as it is now.
  std::string Now();

 private:
  TimeOfDayText text_;
};

}  // namespace nupika::posix
