// What the saver's own window and a daemon's window both need before they
// open the display and while they keep time.
#pragma once

#include <chrono>
#include <cstdlib>

#include "timer_schedule.h"

namespace nupika::fltk {

// The saver composes no text. FLTK opens an input method with the display
// regardless, and parsing the locale's compose table there was most of the
// start-up time: give it an empty one.
inline void SkipComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 1); }

// From here on the program ends at once, quietly, when the X server goes
// away (stopped, or the connection broke): nothing is left to show or give
// back, and Xlib's own report and exit would only talk to the lost display.
void EndWhenTheDisplayGoes();

inline TimerSchedule::Ms Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace nupika::fltk
