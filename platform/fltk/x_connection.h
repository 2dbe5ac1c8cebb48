// The saver's connection to the X server, for its own window and a daemon's
// window alike: opened quickly, waited on, and the end of the program when
// it is lost.
#pragma once

#include <cstdlib>
#include <optional>

#include "device_scale.h"
#include "timer_schedule.h"

namespace nupika::fltk {

// Opens FLTK's display as quickly as the saver can; a no-op once it is open.
// What FLTK does there regardless costs the time to the window: its input
// method (a saver composes no text), and some forty atoms, each asked of the
// server on its own round trip.
void OpenSaverDisplay();

// From here on the program ends at once, quietly, when the X server goes
// away (stopped, or the connection broke): nothing is left to show or give
// back, and Xlib's own report and exit would only talk to the lost display.
void EndWhenTheDisplayGoes();

// Sends what was drawn, then waits on the X connection until `until` (none:
// until something comes); true when events came. Xlib reads what has come
// as it flushes, where poll no longer sees it: such events count at once,
// or a key pressed then would wait for the next event to be noticed.
bool FlushAndWait(std::optional<TimerSchedule::Ms> until);

// The wake loop's steps on the X connection, the same for the saver's own
// window and a daemon's.
class ConnectionSteps {
 public:
  // Events may wait to be read: the last wait said so, or Xlib read them
  // in as it flushed.
  bool Readable() const;
  // They have been read.
  void Read() { readable_ = false; }
  // Sends what was drawn, so it shows before the work, then makes the next
  // pet frame ready at `scale`; true once every frame is ready.
  static bool PrepareFrame(const DeviceScale& scale);
  // FlushAndWait; false, as poll keeps the schedule's own clock.
  bool Wait(std::optional<TimerSchedule::Ms> until);

 private:
  bool readable_ = true;  // whatever came before the window was shown
};

inline TimerSchedule::Ms Now() { return TimerSchedule::SteadyNow(); }

}  // namespace nupika::fltk
