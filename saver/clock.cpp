#include "clock.h"

#include <algorithm>

#include "settings.h"

namespace nupika {

Rgb PaletteColour(int index) {
  static constexpr Rgb kPalette[16] = {
      {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
      {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
      {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
      {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
  };
  return kPalette[static_cast<unsigned>(index) & 15u];
}

ClockOptions ReadClockOptions(Runtime& runtime) {
  ClockOptions o;
  o.show = ReadOption(runtime, 1);
  for (int i = 0; i < 3; ++i) o.row[i] = ReadOption(runtime, 2 + i);
  for (int i = 0; i < 5; ++i) o.place[i] = ReadOption(runtime, 5 + i);
  return o;
}

// Setup's horizontal and vertical rules: each rule that holds overwrites
// the one before, and where none holds the clock keeps its place.
static void PlaceClock(const ClockOptions& o, TwipSize stage, TextElement& rcode) {
  const auto [b, c, d] = o.row;
  const auto [e, f, g, h, l] = o.place;
  const float W = stage.width;
  const float H = stage.height;
  if (e == 1 || h == 1) rcode.Left = 20.0f;
  if (b == 1 || c == 1) rcode.Left = W / 2.0f - 1300.0f;
  if (d == 1 || g == 1) rcode.Left = W / 2.0f - 1300.0f;
  if (f == 1 || l == 1) rcode.Left = W - 2650.0f;

  if (e == 1 || b == 1) rcode.Top = 20.0f;
  if (f == 1) rcode.Top = 20.0f;
  if (c == 1 || g == 1) rcode.Top = H / 2.0f - 1000.0f;
  if (h == 1 || d == 1) rcode.Top = H - 1000.0f;
  if (l == 1) rcode.Top = H - 1000.0f;
}

void SetupClock(Runtime& runtime, const ClockOptions& o, Timer& timer6, TextElement& rcode) {
  const auto [b, c, d] = o.row;
  const auto [e, f, g, h, l] = o.place;
  timer6.SetInterval(0);
  if (o.show == 1) timer6.SetInterval(kClockInterval);
  // Sums in a wider type: edited files may hold any 16-bit values.
  // Built whole and moved in: i686 GCC 12 warns falsely of overlap on assigning a literal.
  if (int{b} + c + d == 1) timer6.tag = std::string(kScrollingTag);
  if (int{e} + f + g + h + l == 1) timer6.tag = std::string(kFixedTag);
  PlaceClock(o, runtime.StageMetrics(), rcode);
}

void PlaceClockOnNewStage(const ClockOptions& o, TwipSize stage, const Timer& timer6, TextElement& rcode) {
  const float left = rcode.Left;
  PlaceClock(o, stage, rcode);
  if (timer6.tag == kScrollingTag) rcode.Left = left;
}

void StepClock(Runtime& runtime, ClockState& s, const Timer& timer6, TextElement& rcode) {
  std::int16_t scroll_step = 0;
  std::int16_t edge_step = 0;
  if (timer6.tag == kScrollingTag) {
    scroll_step = 10;
    edge_step = 50;
  }
  if (s.ClockColour < 6 || s.ClockColour > 15) {
    s.ClockColour = 6;
    s.ClockTicks = 51;
  }
  rcode.Caption = runtime.TimeOfDay();
  rcode.Left -= scroll_step;
  const float W = runtime.StageMetrics().width;
  if (rcode.Left < -2650.0f) rcode.Left = W;
  if (rcode.Left < 0.0f || rcode.Left > W - 2650.0f) rcode.Left -= edge_step;
  if (s.ClockTicks > 50) {
    rcode.ForeColor = PaletteColour(s.ClockColour);
    s.ClockColour += 1;
    s.ClockTicks = 0;
  }
  s.ClockTicks += 1;
}

TwipRect ShownClockRect(const TextElement& rcode, const Timer& timer6, const std::optional<TwipRect>& ink,
                        TwipSize stage) {
  TwipRect r = rcode.Rect();
  if (!ink) return r;
  const float right = ink->left + ink->width;
  const float bottom = ink->top + ink->height;
  r.width = std::max(r.width, right);
  r.height = std::max(r.height, bottom);
  if (timer6.tag == kScrollingTag) return r;
  // Only the ink must stay on the stage; the box may pass its edge as the
  // design places it (W - 2650 with a box 2655 wide).
  if (r.left + right > stage.width) r.left = std::max(stage.width - right, std::min(r.left, -ink->left));
  if (r.top + bottom > stage.height) r.top = std::max(stage.height - bottom, std::min(r.top, -ink->top));
  return r;
}

bool WhiteNextStep(const ClockState& s) { return s.ClockColour == 15 && s.ClockTicks > 50; }

}  // namespace nupika
