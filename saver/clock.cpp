#include "clock.h"

#include <algorithm>

#include "settings.h"

namespace nupika {

Rgb PaletteColour(int index) {
  // clang-format off
  static constexpr Rgb kPalette[16] = {
      {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
      {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
      {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
      {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
  };
  // clang-format on
  return kPalette[static_cast<unsigned>(index) & 15u];
}

namespace {

// The design's places, in twips from the stage's edges.
constexpr float kEdgeGap = 20.0f;  // the upper places' and the left places' gap to the edge
// A centred clock starts this far left of the stage's middle: about half
// its width.
constexpr float kHalfWidth = 1300.0f;
// The clock's width as the rules reckon it (the box is 2655): the right
// places stand this far from the right edge, and a clock nearer either edge
// than this reaches past it.
constexpr float kReach = 2650.0f;
// The middle and lower places' top stands this far above the stage's
// middle and its bottom.
constexpr float kLift = 1000.0f;

// A scrolling clock's motion to the left, in twips a step.
constexpr std::int16_t kScrollStep = 10;  // across the stage
constexpr std::int16_t kEdgeStep = 50;    // and this more while it reaches past an edge: six times as fast

// The text's colours: palette entries 6 to 15 in turn, each for 51 steps
// (about 3 s).
constexpr std::int16_t kFirstColour = 6;
constexpr std::int16_t kLastColour = 15;
constexpr std::int16_t kColourSteps = 51;

}  // namespace

ClockOptions ReadClockOptions(Runtime& runtime) {
  const SettingsReader settings(runtime);
  return {
      .show = settings.Option(1),
      .upper_row = settings.Option(2),
      .middle_row = settings.Option(3),
      .lower_row = settings.Option(4),
      .upper_left = settings.Option(5),
      .upper_right = settings.Option(6),
      .centre = settings.Option(7),
      .lower_left = settings.Option(8),
      .lower_right = settings.Option(9),
  };
}

// Setup's horizontal and vertical rules: each rule that holds overwrites
// the one before, and where none holds the clock keeps its place.
static void PlaceClock(const ClockOptions& o, TwipSize stage, TextElement& label) {
  const float centred = stage.width / 2.0f - kHalfWidth;
  const float at_right = stage.width - kReach;
  const float middle = stage.height / 2.0f - kLift;
  const float bottom = stage.height - kLift;
  if (o.upper_left == 1 || o.lower_left == 1) label.left = kEdgeGap;
  if (o.upper_row == 1 || o.middle_row == 1) label.left = centred;
  if (o.lower_row == 1 || o.centre == 1) label.left = centred;
  if (o.upper_right == 1 || o.lower_right == 1) label.left = at_right;

  if (o.upper_left == 1 || o.upper_row == 1) label.top = kEdgeGap;
  if (o.upper_right == 1) label.top = kEdgeGap;
  if (o.middle_row == 1 || o.centre == 1) label.top = middle;
  if (o.lower_left == 1 || o.lower_row == 1) label.top = bottom;
  if (o.lower_right == 1) label.top = bottom;
}

void SetupClock(Runtime& runtime, const ClockOptions& o, Timer& clock_timer, TextElement& label) {
  clock_timer.SetInterval(0);
  if (o.show == 1) clock_timer.SetInterval(kClockInterval);
  // Sums in a wider type: edited files may hold any 16-bit values.
  // Built whole and moved in: i686 GCC 12 warns falsely of overlap on assigning a literal.
  if (int{o.upper_row} + o.middle_row + o.lower_row == 1) clock_timer.tag = std::string(kScrollingTag);
  if (int{o.upper_left} + o.upper_right + o.centre + o.lower_left + o.lower_right == 1) {
    clock_timer.tag = std::string(kFixedTag);
  }
  PlaceClock(o, runtime.StageMetrics(), label);
}

void PlaceClockOnNewStage(const ClockOptions& o, TwipSize stage, const Timer& clock_timer, TextElement& label) {
  const float left = label.left;
  PlaceClock(o, stage, label);
  if (clock_timer.tag == kScrollingTag) label.left = left;
}

void StepClock(Runtime& runtime, ClockState& s, const Timer& clock_timer, TextElement& label) {
  std::int16_t scroll_step = 0;
  std::int16_t edge_step = 0;
  if (clock_timer.tag == kScrollingTag) {
    scroll_step = kScrollStep;
    edge_step = kEdgeStep;
  }
  // Out of the range (the first step, or after the last colour): the first
  // colour, at once.
  if (s.colour < kFirstColour || s.colour > kLastColour) {
    s.colour = kFirstColour;
    s.ticks = kColourSteps;
  }
  label.text = runtime.TimeOfDay();
  label.left -= scroll_step;
  const float width = runtime.StageMetrics().width;
  // Gone off the left edge: in again from the right one.
  if (label.left < -kReach) label.left = width;
  if (label.left < 0.0f || label.left > width - kReach) label.left -= edge_step;
  if (s.ticks >= kColourSteps) {
    label.colour = PaletteColour(s.colour);
    s.colour += 1;
    s.ticks = 0;
  }
  s.ticks += 1;
}

TwipRect ShownClockRect(const TextElement& label, const Timer& clock_timer, const std::optional<TwipRect>& ink,
                        TwipSize stage) {
  TwipRect r = label.Rect();
  if (!ink) return r;
  const float right = ink->left + ink->width;
  const float bottom = ink->top + ink->height;
  r.width = std::max(r.width, right);
  r.height = std::max(r.height, bottom);
  if (clock_timer.tag == kScrollingTag) return r;
  // Only the ink must stay on the stage; the box may pass its edge as the
  // design places it (W - 2650 with a box 2655 wide).
  if (r.left + right > stage.width) r.left = std::max(stage.width - right, std::min(r.left, -ink->left));
  if (r.top + bottom > stage.height) r.top = std::max(stage.height - bottom, std::min(r.top, -ink->top));
  return r;
}

bool WhiteNextStep(const ClockState& s) { return s.colour == kLastColour && s.ticks >= kColourSteps; }

}  // namespace nupika
