#include "nocto.h"

#include "cursor.h"

namespace nupika {

Nocto::Nocto(Runtime& runtime) : runtime_(runtime) {
  rcode.Left = kClockDesignLeft;
  rcode.Top = kClockDesignTop;
  rcode.Width = kClockWidth;
  rcode.Height = kClockHeight;
  rcode.Caption = "label1";
  Timer1.SetInterval(kPetInterval);
  shown_.clock = rcode.Rect();
  shown_.clock_text = rcode.Caption;
}

void Nocto::Load() {
  HideCursor(runtime_);
  PlacePet(runtime_, gnup);
  SetupClock(runtime_, ReadClockOptions(runtime_), Timer6, rcode);
  TakeDamage();  // the first paint draws everything
}

void Nocto::TimerTick(Timer& timer) {
  if (&timer == &Timer1) StepPet(runtime_, pet, gnup, random);
  if (&timer == &Timer6) StepClock(runtime_, clock, Timer6, rcode);
}

void Nocto::KeyDown() { QuitSaver(runtime_); }

bool Nocto::OverElement(float x, float y) const {
  return gnup.Rect().Contains(x, y) || rcode.Rect().Contains(x, y);
}

void Nocto::MouseDown(float x, float y) { pressed_on_surface_ = !OverElement(x, y); }

void Nocto::MouseUp(float x, float y) {
  (void)x;
  (void)y;
  // A click belongs to whatever the button went down on.
  if (pressed_on_surface_) QuitSaver(runtime_);
}

void Nocto::MouseMove(float x, float y) {
  if (OverElement(x, y)) return;
  if (CountMove(exit, x, y)) QuitSaver(runtime_);
}

std::vector<TwipRect> Nocto::TakeDamage() {
  std::vector<TwipRect> damage;
  auto changed = [&damage](const TwipRect& before, const TwipRect& after) {
    if (!before.Empty()) damage.push_back(before);
    if (!after.Empty() && !(after == before)) damage.push_back(after);
  };
  const TwipRect pet_rect = gnup.picture == Picture::None ? TwipRect{} : gnup.Rect();
  if (gnup.picture != shown_.pet_picture || !(pet_rect == shown_.pet)) {
    changed(shown_.pet, pet_rect);
    shown_.pet_picture = gnup.picture;
    shown_.pet = pet_rect;
  }
  const TwipRect clock_rect = rcode.Rect();
  if (rcode.Caption != shown_.clock_text || rcode.ForeColor != shown_.clock_colour ||
      !(clock_rect == shown_.clock)) {
    // Text in the default colour shows nothing on the black window.
    if (rcode.ForeColor || shown_.clock_colour) changed(shown_.clock, clock_rect);
    shown_.clock_text = rcode.Caption;
    shown_.clock_colour = rcode.ForeColor;
    shown_.clock = clock_rect;
  }
  return damage;
}

}  // namespace nupika
