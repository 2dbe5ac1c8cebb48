#include "pet.h"

#include <limits>

namespace nupika {

void PlacePet(Runtime& runtime, PictureElement& gnup) {
  gnup.Left = runtime.StageMetrics().width - 5000.0f;
}

static void Show(Runtime& runtime, PictureElement& gnup, Picture picture) {
  gnup.picture = picture;
  gnup.size = runtime.PictureSize(picture);
}

// Moves one walking step and shows the first frame, or the second when
// the toggle has come round to 2.
static void Walk(Runtime& runtime, PetState& s, PictureElement& gnup, float dx, float dy,
                 Picture first, Picture second) {
  gnup.Left += dx;
  gnup.Top += dy;
  if (s.StepToggle == 2) {
    Show(runtime, gnup, second);
    s.StepToggle = 0;
  } else {
    Show(runtime, gnup, first);
  }
}

static void Nibble(Runtime& runtime, PetState& s, PictureElement& gnup) {
  if (s.ActionTicks > 80) s.IdleFrame = 3;
  s.ActionTicks += 3;
  switch (s.IdleFrame) {
    case 1:
      Show(runtime, gnup, Picture::Hima2);
      s.StepToggle = 0;
      if (s.IdleReturning == 1) s.IdleFrame -= 2;
      s.IdleFrame += 1;
      break;
    case 2:
      Show(runtime, gnup, Picture::Hima3);
      s.StepToggle = 0;
      s.IdleFrame -= 1;
      s.IdleReturning = 1;
      break;
    case 3:
      Show(runtime, gnup, Picture::Hima4);
      s.StepToggle = 0;
      break;
    default:
      Show(runtime, gnup, Picture::Hima1);
      s.IdleFrame = 1;
      s.IdleReturning = 0;
      break;
  }
}

// True when a bound was crossed and the pet was nudged back.
static bool NudgeFromEdge(Runtime& runtime, PictureElement& gnup) {
  const TwipSize stage = runtime.StageMetrics();
  if (gnup.Left < 100.0f) {
    gnup.Left += 70.0f;
  } else if (gnup.Left > stage.width - 1500.0f) {
    gnup.Left -= 70.0f;
  } else if (gnup.Top > stage.height - 1500.0f) {
    gnup.Top -= 30.0f;
  } else if (gnup.Top < 100.0f) {
    gnup.Top += 30.0f;
  } else {
    return false;
  }
  return true;
}

std::int16_t ActionFor(float r) { return static_cast<std::int16_t>(5.0f * r + 1.0f); }

static void ChooseAction(PetState& s, PetRandom& random) {
  s.Action = ActionFor(random.Next());
  s.ActionTicks = 0;
  s.IdleFrame = 0;
}

void StepPet(Runtime& runtime, PetState& s, PictureElement& gnup, PetRandom& random) {
  s.ActionTicks += 1;
  if (s.ActionTicks > 100) {
    ChooseAction(s, random);
    return;
  }
  switch (s.Action) {
    case 2: Walk(runtime, s, gnup, 50.0f, 20.0f, Picture::Nups3, Picture::Nups4); break;
    case 3: Walk(runtime, s, gnup, -50.0f, -20.0f, Picture::Nups5, Picture::Nups6); break;
    case 4: Walk(runtime, s, gnup, 50.0f, -20.0f, Picture::Nups7, Picture::Nups8); break;
    case 5: Nibble(runtime, s, gnup); break;
    default: Walk(runtime, s, gnup, -50.0f, 20.0f, Picture::Nups1, Picture::Nups2); break;
  }
  if (s.StepToggle < std::numeric_limits<std::int16_t>::max()) s.StepToggle += 1;
  if (NudgeFromEdge(runtime, gnup)) ChooseAction(s, random);
}

}  // namespace nupika
