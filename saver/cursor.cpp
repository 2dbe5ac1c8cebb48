#include "cursor.h"

#include <cstdint>
#include <cstdlib>

namespace nupika {

// The counter is read as a 16-bit number, as the system's own callers do.
static std::int16_t Counter(int value) { return static_cast<std::int16_t>(value); }

void HideCursor(Runtime& runtime) {
  while (Counter(runtime.ShowCursor(false)) > -1) {
  }
}

void RestoreCursor(Runtime& runtime) {
  while (Counter(runtime.ShowCursor(true)) < 0) {
  }
}

void QuitSaver(Runtime& runtime) {
  RestoreCursor(runtime);
  runtime.EndProgram();
  std::abort();  // not reached: ending the program does not return
}

}  // namespace nupika
