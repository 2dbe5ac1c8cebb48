// Prints where the walker puts the pet on a W x H pixel screen, tick by
// tick, as the end-to-end tests expect to find it on screen:
//   pet_track W H TICKS [DPI]  ->  "tick x y frame" per line (pixels at DPI,
//                                   96 by default; frame 0..11)
#include <cstdio>
#include <cstdlib>

#include "fake_runtime.h"
#include "pet.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: pet_track W H TICKS [DPI]\n");
    return 2;
  }
  nupika::testing::FakeRuntime runtime;
  if (argc == 5) runtime.scale = nupika::DeviceScale(std::atoi(argv[4]));
  // The pet's frames are 100 pixels at 96 dpi, as the display's set shows them.
  runtime.picture_size = runtime.scale.ToTwips(runtime.scale.Scale(100), runtime.scale.Scale(100));
  runtime.stage = runtime.scale.ToTwips(std::atoi(argv[1]), std::atoi(argv[2]));
  nupika::PetState state;
  nupika::PictureElement pet;
  nupika::PetRandom random;
  nupika::PlacePet(runtime, pet);
  const int ticks = std::atoi(argv[3]);
  for (int tick = 1; tick <= ticks; ++tick) {
    nupika::StepPet(runtime, state, pet, random);
    std::printf("%d %d %d %d\n", tick, runtime.scale.ToPixels(pet.left), runtime.scale.ToPixels(pet.top),
                static_cast<int>(pet.picture));
  }
  return 0;
}
