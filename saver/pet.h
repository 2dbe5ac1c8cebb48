// The pet walker: four diagonal walks and a nibble, turned back from the
// screen's edges, driven by the pet's timer every 70 ms.
#pragma once

#include <cstdint>

#include "elements.h"
#include "random.h"
#include "runtime.h"

namespace nupika {

// What the pet does; any other value of PetState::action walks as
// kWalkLowerLeft.
inline constexpr std::int16_t kWalkLowerLeft = 1;
inline constexpr std::int16_t kWalkLowerRight = 2;
inline constexpr std::int16_t kWalkUpperLeft = 3;
inline constexpr std::int16_t kWalkUpperRight = 4;
inline constexpr std::int16_t kNibble = 5;

struct PetState {
  std::int16_t action = 0;
  std::int16_t action_ticks = 0;  // progress through the action
  // Which step frame a walk shows: the second when it has come round to 2.
  // Grows during walks that never pass a reset; it stops at the 16-bit
  // limit instead of wrapping, so such a walk keeps showing its first frame
  // just as it did below the limit.
  std::int16_t step_toggle = 0;
  std::int16_t idle_frame = 0;      // the nibbling pose that comes next, 0 to 3
  std::int16_t idle_returning = 0;  // 1 while the poses run backwards
};

inline constexpr int kPetInterval = 70;  // ms

// The action a pseudo-random r (0 <= r < 1) chooses: Int(5 r + 1), 1 to 5.
std::int16_t ActionFor(float r);

void PlacePet(Runtime& runtime, PictureElement& pet);
void StepPet(Runtime& runtime, PetState& state, PictureElement& pet, PetRandom& random);

}  // namespace nupika
