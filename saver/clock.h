// The clock overlay: the time of day, scrolling along a row or standing in
// one of five places, its colour stepping through palette entries 6 to 15.
#pragma once

#include <cstdint>
#include <optional>

#include "elements.h"
#include "runtime.h"

namespace nupika {

struct ClockState {
  std::int16_t colour = 0;  // the palette entry the next change of colour shows
  std::int16_t ticks = 0;   // steps since the colour last changed
};

// The nine "time" options, 1 = chosen: whether the clock shows, the three
// rows it scrolls along and the five places it stands in.
struct ClockOptions {
  std::int16_t show = 0;         // "Val1"
  std::int16_t upper_row = 0;    // "Val2"
  std::int16_t middle_row = 0;   // "Val3"
  std::int16_t lower_row = 0;    // "Val4"
  std::int16_t upper_left = 0;   // "Val5"
  std::int16_t upper_right = 0;  // "Val6"
  std::int16_t centre = 0;       // "Val7"
  std::int16_t lower_left = 0;   // "Val8"
  std::int16_t lower_right = 0;  // "Val9"
};

inline constexpr int kClockInterval = 60;  // ms
inline constexpr float kClockWidth = 2655.0f;
inline constexpr float kClockHeight = 735.0f;
inline constexpr float kClockDesignLeft = 960.0f;
inline constexpr float kClockDesignTop = 6120.0f;
// The text until the first step; drawn in the default colour, it is unseen.
inline constexpr const char* kClockTextBeforeFirstStep = "label1";
// "Times New Roman", 36 point, bold, italic; where a system lacks it, its
// metric twin.
inline constexpr const char* kClockFamilies[] = {"Times New Roman", "Liberation Serif"};
inline constexpr TextFont kClockFont{kClockFamilies, 36.0f, true, true};

// Timer tags for the two modes; a clock left with an empty tag (no single
// choice of either kind) stands still, like a fixed one.
inline constexpr const char* kScrollingTag = "1";
inline constexpr const char* kFixedTag = "0";

// The classic 16-colour palette by index.
Rgb PaletteColour(int index);

ClockOptions ReadClockOptions(Runtime& runtime);
void SetupClock(Runtime& runtime, const ClockOptions& options, Timer& clock_timer, TextElement& label);
// The stage changed size: the clock is placed again as setup places it, a
// standing clock (or one of no single choice) wholly, a scrolling one on its
// row's new height, scrolling on from where it has got to.
void PlaceClockOnNewStage(const ClockOptions& options, TwipSize stage, const Timer& clock_timer, TextElement& label);
void StepClock(Runtime& runtime, ClockState& state, const Timer& clock_timer, TextElement& label);

// Where the clock is drawn: its element's box grown to the letters' ink, as
// a time format longer than "14:26:57" ("2:29:29 PM", "14時35分22秒") is
// wider than the box. A scrolling clock stays where its rules put it, as it
// enters and leaves the screen by design; a standing one moves left or up
// just enough that the ink ends within the stage, and never so far that its
// start leaves it.
// `ink`: as Runtime::TextInk gives it for the text; nothing: the box.
TwipRect ShownClockRect(const TextElement& label, const Timer& clock_timer, const std::optional<TwipRect>& ink,
                        TwipSize stage);

// Whether the next step turns the text white, the colour that lasts a
// single step.
bool WhiteNextStep(const ClockState& state);

}  // namespace nupika
