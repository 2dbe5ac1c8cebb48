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

bool CountMove(ExitState& state, float x, float y) {
  if (double{x} != state.LastX || double{y} != state.LastY) {
    ++state.MoveCount;
  }
  if (state.MoveCount > 2) return true;
  state.LastX = RoundPosition(x);
  state.LastY = RoundPosition(y);
  return false;
}

}  // namespace nupika
