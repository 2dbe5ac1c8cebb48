#include "exit_rules.h"

#include <cmath>
#include <limits>

namespace nupika {

// Rounds halves to the even neighbour (the default floating-point rounding
// mode), saturating at the field's range.
static std::int32_t RoundPosition(float v) {
  constexpr float kMax = 2147483520.0f;  // largest float below 2^31
  if (!(v == v)) return 0;
  if (v >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (v <= -kMax) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// The change of position that ends the saver: the third.
constexpr std::int16_t kEndingMove = 3;

bool CountMove(ExitState& state, float x, float y) {
  if (double{x} != state.last_x || double{y} != state.last_y) {
    ++state.move_count;
  }
  if (state.move_count >= kEndingMove) return true;
  state.last_x = RoundPosition(x);
  state.last_y = RoundPosition(y);
  return false;
}

}  // namespace nupika
