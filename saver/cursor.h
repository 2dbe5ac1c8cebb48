// The pointer's hidden state is the one thing the saver takes from the
// system; every way out gives it back.
#pragma once

#include "runtime.h"

namespace nupika {

// Pushes the display counter below zero; at least one step, so a pointer
// already hidden goes one step further.
void HideCursor(Runtime& runtime);
// Brings the display counter back to zero or above; at least one step.
void RestoreCursor(Runtime& runtime);
// Gives the pointer back and ends the program.
[[noreturn]] void QuitSaver(Runtime& runtime);

}  // namespace nupika
