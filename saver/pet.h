// The pet walker: four diagonal walks and a nibble, turned back from the
// screen's edges, driven by Timer1 every 70 ms.
#pragma once

#include <cstdint>

#include "elements.h"
#include "random.h"
#include "runtime.h"

namespace nupika {

struct PetState {
  std::int16_t Action = 0;  // 1..4 walks, 5 nibble; any other value walks as 1
  std::int16_t ActionTicks = 0;
  // Grows during walks that never pass a reset; it stops at the 16-bit
  // limit instead of wrapping, so such a walk keeps showing its first frame
  // just as it did below the limit.
  std::int16_t StepToggle = 0;
  std::int16_t IdleFrame = 0;
  std::int16_t IdleReturning = 0;
};

inline constexpr int kPetInterval = 70;  // ms

// The action a pseudo-random r (0 <= r < 1) chooses: Int(5 r + 1), 1 to 5.
std::int16_t ActionFor(float r);

void PlacePet(Runtime& runtime, PictureElement& gnup);
void StepPet(Runtime& runtime, PetState& state, PictureElement& gnup, PetRandom& random);

}  // namespace nupika
