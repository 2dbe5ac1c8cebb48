#pragma once

#include <cstdint>

namespace nupika {

// What the saver remembers of the pointer to tell a real move from a
// repeated report of the same place.
struct ExitState {
  // 32-bit rather than 16-bit: a 16-bit field cannot hold positions past
  // 32767 twips (about 2184 pixels), and a wrapped or clamped value would
  // make a pointer standing still on a 4K screen look as if it moved.
  std::int32_t LastX = 0;
  std::int32_t LastY = 0;
  std::int16_t MoveCount = 0;
};

// Counts a mouse move at (x, y) twips; true when it is the third change of
// position, which ends the saver.
bool CountMove(ExitState& state, float x, float y);

}  // namespace nupika
