#include "pet.h"

#include <limits>

namespace nupika {

namespace {

// The pet starts on the top edge, this far left of the right one.
constexpr float kStartFromRight = 5000.0f;
// An action whose ticks pass this ends without a move, and the next is chosen.
constexpr std::int16_t kMostActionTicks = 100;
// A walking step, in twips.
constexpr float kStepAcross = 50.0f;
constexpr float kStepUpDown = 20.0f;
// A nibble counts this many ticks more on each of its own, so that it lasts
// 25 ticks; past kShellTicks it shows the finished shell.
constexpr std::int16_t kNibbleExtraTicks = 3;
constexpr std::int16_t kShellTicks = 80;
// The bounds: the pet keeps this far from the left and top edges, and its
// size (1500 twips) from the right and bottom ones; a pet past one is
// nudged back.
constexpr float kEdgeMargin = 100.0f;
constexpr float kPetSize = 1500.0f;
constexpr float kNudgeAcross = 70.0f;
constexpr float kNudgeUpDown = 30.0f;

}  // namespace

void PlacePet(Runtime& runtime, PictureElement& pet) { pet.left = runtime.StageMetrics().width - kStartFromRight; }

static void Show(Runtime& runtime, PictureElement& pet, Picture picture) {
  pet.picture = picture;
  pet.size = runtime.PictureSize(picture);
}

// Moves one walking step and shows the first frame, or the second when
// the toggle has come round to 2.
static void Walk(Runtime& runtime, PetState& s, PictureElement& pet, float dx, float dy, Picture first,
                 Picture second) {
  pet.left += dx;
  pet.top += dy;
  if (s.step_toggle == 2) {
    Show(runtime, pet, second);
    s.step_toggle = 0;
  } else {
    Show(runtime, pet, first);
  }
}

static void Nibble(Runtime& runtime, PetState& s, PictureElement& pet) {
  if (s.action_ticks > kShellTicks) s.idle_frame = 3;
  s.action_ticks += kNibbleExtraTicks;
  switch (s.idle_frame) {
    case 1:
      Show(runtime, pet, Picture::Hima2);
      s.step_toggle = 0;
      if (s.idle_returning == 1) s.idle_frame -= 2;
      s.idle_frame += 1;
      break;
    case 2:
      Show(runtime, pet, Picture::Hima3);
      s.step_toggle = 0;
      s.idle_frame -= 1;
      s.idle_returning = 1;
      break;
    case 3:
      Show(runtime, pet, Picture::Hima4);
      s.step_toggle = 0;
      break;
    default:
      Show(runtime, pet, Picture::Hima1);
      s.idle_frame = 1;
      s.idle_returning = 0;
      break;
  }
}

// True when a bound was crossed and the pet was nudged back.
static bool NudgeFromEdge(Runtime& runtime, PictureElement& pet) {
  const TwipSize stage = runtime.StageMetrics();
  if (pet.left < kEdgeMargin) {
    pet.left += kNudgeAcross;
  } else if (pet.left > stage.width - kPetSize) {
    pet.left -= kNudgeAcross;
  } else if (pet.top > stage.height - kPetSize) {
    pet.top -= kNudgeUpDown;
  } else if (pet.top < kEdgeMargin) {
    pet.top += kNudgeUpDown;
  } else {
    return false;
  }
  return true;
}

// Int(5 r + 1): each of the five actions with an equal chance.
std::int16_t ActionFor(float r) { return static_cast<std::int16_t>(5.0f * r + 1.0f); }

static void ChooseAction(PetState& s, PetRandom& random) {
  s.action = ActionFor(random.Next());
  s.action_ticks = 0;
  s.idle_frame = 0;
}

void StepPet(Runtime& runtime, PetState& s, PictureElement& pet, PetRandom& random) {
  s.action_ticks += 1;
  if (s.action_ticks > kMostActionTicks) {
    ChooseAction(s, random);
    return;
  }
  // clang-format off
  switch (s.action) {
    case kWalkLowerRight: Walk(runtime, s, pet, kStepAcross, kStepUpDown, Picture::Nups3, Picture::Nups4); break;
    case kWalkUpperLeft: Walk(runtime, s, pet, -kStepAcross, -kStepUpDown, Picture::Nups5, Picture::Nups6); break;
    case kWalkUpperRight: Walk(runtime, s, pet, kStepAcross, -kStepUpDown, Picture::Nups7, Picture::Nups8); break;
    case kNibble: Nibble(runtime, s, pet); break;
    default: Walk(runtime, s, pet, -kStepAcross, kStepUpDown, Picture::Nups1, Picture::Nups2); break;
  }
  // clang-format on
  if (s.step_toggle < std::numeric_limits<std::int16_t>::max()) s.step_toggle += 1;
  if (NudgeFromEdge(runtime, pet)) ChooseAction(s, random);
}

}  // namespace nupika
