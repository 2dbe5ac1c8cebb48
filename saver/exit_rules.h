#pragma once

#include <cstdint>

namespace nupika {

// What the saver remembers of the pointer to tell a real move from a
// repeated report of the same place.
struct ExitState {
  // 32-bit rather than 16-bit: a 16-bit field cannot hold positions past
  // 32767 twips (about 2184 pixels), and a wrapped or clamped value would
  // make a pointer standing still on a 4K screen look as if it moved.
  std::int32_t last_x = 0;
  std::int32_t last_y = 0;
  std::int16_t move_count = 0;
};

// Counts a mouse move at (x, y) twips; true when it is the third change of
// position, which ends the saver.
//
// Every report of the pointer's place is a move, whatever event brings it:
// the first as the saver shows (the move FLTK reports on X11 and Windows'
// WM_MOUSEMOVE as the window appears under the pointer, Wayland's
// wl_pointer.enter as its surface does), a crossing onto another output's
// surface, and each motion. So the first report counts unless the pointer stands at
// the origin, and a pointer resting elsewhere as the saver starts ends it
// at the user's second move, on every system alike.
bool CountMove(ExitState& state, float x, float y);

}  // namespace nupika
