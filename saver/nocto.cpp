#include "nocto.h"

#include <algorithm>

#include "cursor.h"

namespace nupika {

Nocto::Nocto(Runtime& runtime, Hosting hosting) : runtime_(runtime), hosting_(hosting) {
  clock_label.left = kClockDesignLeft;
  clock_label.top = kClockDesignTop;
  clock_label.width = kClockWidth;
  clock_label.height = kClockHeight;
  clock_label.text = kClockTextBeforeFirstStep;
  clock_label.font = kClockFont;
  pet_timer.SetInterval(kPetInterval);
  shown_.clock = clock_label.Rect();
  shown_.clock_text = clock_label.text;
  shown_.clock_font = clock_label.font;
}

void Nocto::Load() {
  if (hosting_ == Hosting::OwnWindow) HideCursor(runtime_);
  PlacePet(runtime_, pet_picture);
  clock_options_ = ReadClockOptions(runtime_);
  SetupClock(runtime_, *clock_options_, clock_timer, clock_label);
  TakeDamage();  // the first paint draws everything
}

void Nocto::StageChanged() {
  if (clock_options_) PlaceClockOnNewStage(*clock_options_, runtime_.StageMetrics(), clock_timer, clock_label);
}

void Nocto::TimerTick(Timer& timer) {
  if (&timer == &pet_timer) StepPet(runtime_, pet, pet_picture, random);
  if (&timer == &clock_timer) {
    StepClock(runtime_, clock, clock_timer, clock_label);
    // A step may wait for the pet's next one, so the two are drawn in one
    // wakeup. The step that turns the text white comes on time: waiting, it
    // could run with the next, which turns it back, and white never show.
    clock_timer.SetTolerance(WhiteNextStep(clock) ? 0 : kPetInterval);
  }
}

// In a daemon's window input is the daemon's: it ends the saver itself.
void Nocto::KeyDown() {
  if (hosting_ == Hosting::OwnWindow) QuitSaver(runtime_);
}

void Nocto::Close() { QuitSaver(runtime_); }

bool Nocto::OverElement(float x, float y) const {
  return pet_picture.Rect().Contains(x, y) || clock_label.Rect().Contains(x, y);
}

void Nocto::MouseDown(float x, float y) { pressed_on_surface_ = hosting_ == Hosting::OwnWindow && !OverElement(x, y); }

void Nocto::MouseUp(float x, float y) {
  (void)x;
  (void)y;
  // A click belongs to whatever the button went down on.
  if (pressed_on_surface_) QuitSaver(runtime_);
}

void Nocto::MouseMove(float x, float y) {
  if (hosting_ == Hosting::Hosted || OverElement(x, y)) return;
  if (CountMove(exit, x, y)) QuitSaver(runtime_);
}

// Overlapping rectangles (a pet's old and new place, mostly) are drawn as
// one: a single copy to the screen instead of two.
static void MergeOverlaps(std::vector<TwipRect>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      if (!Overlap(rects[i], rects[j])) continue;
      const TwipRect& a = rects[i];
      const TwipRect& b = rects[j];
      const float left = std::min(a.left, b.left), top = std::min(a.top, b.top);
      const float right = std::max(a.left + a.width, b.left + b.width);
      const float bottom = std::max(a.top + a.height, b.top + b.height);
      rects[i] = {left, top, right - left, bottom - top};
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
      j = i;  // the grown rectangle may now overlap ones already passed
    }
  }
}

// Whether two places of an element draw on the same pixels: a clock that
// scrolled less than a pixel needs no redrawing.
static bool SamePixels(const DeviceScale& scale, const TwipRect& a, const TwipRect& b) {
  return scale.ToPixels(a.left) == scale.ToPixels(b.left) && scale.ToPixels(a.top) == scale.ToPixels(b.top) &&
         a.width == b.width && a.height == b.height;
}

std::vector<TwipRect> Nocto::TakeDamage() {
  const DeviceScale scale = runtime_.DisplayScale();
  std::vector<TwipRect> damage;
  damage.reserve(4);  // two places of each element at most: one allocation a step
  auto changed = [&damage](const TwipRect& before, const TwipRect& after) {
    if (!before.Empty()) damage.push_back(before);
    if (!after.Empty() && !(after == before)) damage.push_back(after);
  };
  // The scene keeps the places last drawn, not the latest ones: an element
  // that moved too little to redraw is still where the screen shows it,
  // and its next damage must cover that.
  const TwipRect pet_rect = pet_picture.picture == Picture::None ? TwipRect{} : pet_picture.Rect();
  if (pet_picture.picture != shown_.pet_picture || !SamePixels(scale, pet_rect, shown_.pet)) {
    changed(shown_.pet, pet_rect);
    shown_.pet_picture = pet_picture.picture;
    shown_.pet = pet_rect;
  }

  // Text in the default colour shows nothing on the black window.
  const bool visible = clock_label.colour || shown_.clock_colour;
  // The letters' extent changes with the text alone (once a second).
  if (visible && clock_label.text != ink_text_) {
    ink_text_ = clock_label.text;
    ink_ = runtime_.TextInk(ink_text_, clock_label.font);
  }
  const TwipRect clock_rect = ShownClockRect(clock_label, clock_timer, ink_, runtime_.StageMetrics());
  const bool clock_changed = clock_label.text != shown_.clock_text || clock_label.colour != shown_.clock_colour ||
                             !SamePixels(scale, clock_rect, shown_.clock);
  if (visible && clock_changed) changed(shown_.clock, clock_rect);
  if (!visible || clock_changed) {
    shown_.clock_text = clock_label.text;
    shown_.clock_colour = clock_label.colour;
    shown_.clock = clock_rect;
  }
  MergeOverlaps(damage);
  return damage;
}

}  // namespace nupika
