// The saver window: black, full screen, no pointer; the pet and the clock
// drawn on it; a key, a click or the third move of the mouse ends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "elements.h"
#include "exit_rules.h"
#include "pet.h"
#include "random.h"
#include "runtime.h"

namespace nupika {

// Where the saver is drawn: in its own full-screen window, which owns the
// input, or in a saver daemon's window, whose owner keeps the input and the
// pointer.
enum class Hosting { OwnWindow, Hosted };

class Nocto final : public SaverForm {
 public:
  explicit Nocto(Runtime& runtime, Hosting hosting = Hosting::OwnWindow);

  void Load() override;
  std::vector<Timer*> Timers() override { return {&pet_timer, &clock_timer}; }
  void TimerTick(Timer& timer) override;
  void KeyDown() override;
  void MouseDown(float x, float y) override;
  void MouseUp(float x, float y) override;
  void MouseMove(float x, float y) override;
  // Like every way out, gives the pointer back.
  void Close() override;
  // The clock goes to its place on the new stage.
  void StageChanged() override;
  const SaverScene& Scene() const override { return shown_; }
  std::vector<TwipRect> TakeDamage() override;

  Timer pet_timer;    // the pet's step, every 70 ms from the start
  Timer clock_timer;  // the clock's step, off until the clock is set up
  TextElement clock_label;
  PictureElement pet_picture;  // the pet as shown

  ExitState exit;
  PetState pet;
  ClockState clock;
  PetRandom random;

 private:
  // Mouse events over the pet or the clock belong to them, and they ignore
  // them.
  bool OverElement(float x, float y) const;

  Runtime& runtime_;
  Hosting hosting_;
  // The clock's options as the load read them: the settings are read once.
  std::optional<ClockOptions> clock_options_;
  bool pressed_on_surface_ = false;
  SaverScene shown_;
  // The clock's letters for the text last measured.
  std::string ink_text_;
  std::optional<TwipRect> ink_;
};

}  // namespace nupika
