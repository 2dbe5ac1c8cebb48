// What a saver window's step must draw, as a short list of operations that a
// backend carries out with its own calls. Every backend draws the same
// pixels by the same rules:
//
//   - only what may be lit (not black) is blackened: the plan keeps the
//     rectangles drawn on, and the rest of the drawable is black already;
//   - the scene is clipped to the stage: it never reaches another monitor;
//   - the clock's text is drawn once per text, colour and size into a small
//     layer (the text on black), and each step copies its lit part;
//   - only where the pet and the clock both lie is the scene composed off
//     screen and copied in one piece; elsewhere each is copied straight.
//
//   PaintPlan plan(measure);
//   for (const PaintOp& op : plan.Damage(PaintScene{...}, form.TakeDamage())) Execute(op);
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device_scale.h"
#include "forms.h"
#include "screen_layout.h"

namespace nupika {

struct PaintOp {
  enum class Kind {
    Fill,         // `to` black
    CopyPicture,  // the pet's picture from `from` (its own pixels) to `to`
    CopyText,     // the text layer from `from` (its own pixels) to `to`
    // The text layer anew: `size` (w, h) pixels of black, the clock's text
    // in its colour and font with its top-left at (1, 1).
    RedrawText,
    // Until EndCompose, draw off screen: an area of `to`'s size standing
    // for `to`, every position still the drawable's.
    BeginCompose,
    // The clock's text over what is drawn, transparent, its top-left at
    // `from`, clipped to `to`; only ever while composing.
    ComposeText,
    EndCompose,  // the composed area to the drawable at `to`
  };
  Kind kind = Kind::Fill;
  PixelRect to;
  int from_x = 0;
  int from_y = 0;

  friend bool operator==(const PaintOp&, const PaintOp&) = default;
};

// The scene as the drawable shows it: the form's scene on the layout's
// stage, in a drawable of `drawable` (window) pixels, with the pet's
// picture at that scale `pet_w` x `pet_h` pixels whose ink (not black part,
// from its corner) is `pet_ink`.
struct PaintScene {
  const SaverScene& scene;
  const SaverLayout& layout;
  PixelRect drawable;
  int pet_w = 0;
  int pet_h = 0;
  PixelRect pet_ink;
};

// Where a text's letters fall, in pixels from its top-left, drawn in `font`
// at `pixels` to the em; empty for none.
using LetterMeasure = std::function<PixelRect(const std::string& text, const TextFont& font, int pixels)>;

// Runtime::TextInk from the letters' pixels: a pixel to spare all round for
// their softened edges.
TwipRect ClockInk(const PixelRect& letters, const DeviceScale& scale);

// Rectangles kept of what waits to be drawn or may be lit, at most; more
// are merged into the one covering them all: as true, and a list that is
// never drawn from (a buffer left idle, exposures leaving their old
// rectangles standing) must not grow without end.
inline constexpr std::size_t kMostRects = 8;
// Adds `r` (none where empty) to `rects` within kMostRects.
void AddWithinMost(std::vector<PixelRect>& rects, const PixelRect& r);

class PaintPlan {
 public:
  // The lit rectangles kept at most.
  static constexpr std::size_t kMostLit = kMostRects;

  explicit PaintPlan(LetterMeasure measure) : measure_(std::move(measure)) {}

  // A step on a drawable that keeps its pixels (a window): redraws the
  // damaged stage rectangles (twips), each on its own.
  const std::vector<PaintOp>& Damage(const PaintScene& s, std::span<const TwipRect> damage);
  // `r` of the drawable was exposed (the whole drawable: its first paint)
  // and shows nothing to rely on: black beyond the stage, the scene on it.
  const std::vector<PaintOp>& Exposed(const PaintScene& s, PixelRect r);
  // Draws `r` whole and keeps no account of it: a buffer of its own that is
  // not on the screen while drawn.
  const std::vector<PaintOp>& Whole(const PaintScene& s, PixelRect r);

  // Where the drawable may not be black.
  const std::vector<PixelRect>& Lit() const { return lit_; }

 private:
  struct Places;
  Places Place(const PaintScene& s);
  // Redraws the text layer if the text, its colour or its size changed.
  void UpdateText(const PaintScene& s, Places& p);
  void Paint(const Places& p, PixelRect r);
  // Draws `r` (within the stage), blackening `dirty` (within `r`) but for
  // what is drawn over; the rectangles it lights go to `lit`.
  void Draw(const Places& p, const PixelRect& r, const PixelRect& dirty, std::vector<PixelRect>& lit);
  // Draws `c` off screen and copies it in one piece.
  void Compose(const Places& p, const PixelRect& c, std::vector<PixelRect>& lit);
  // Forgets the lit rectangles within `r`, which is about to be drawn
  // whole; what of `r` may be lit, to be blackened.
  PixelRect Blacken(const PixelRect& r);
  // Fills `r` black but for the two rectangles.
  void FillAround(const PixelRect& r, const PixelRect& keep, const PixelRect& keep_too);
  void Copy(PaintOp::Kind kind, const PixelRect& to, int origin_x, int origin_y);
  void AddLit(const PixelRect& r);

  LetterMeasure measure_;
  std::vector<PaintOp> ops_;
  // Rectangles around what was drawn: each step blackens only their part
  // of its damage, as few pixels and fills as a bare client blackens where
  // its sprite was.
  std::vector<PixelRect> lit_;
  std::vector<PixelRect> drawn_;  // what one drawing lit, kept for its memory
  // What the text layer holds; `made` false until it is first drawn.
  struct TextLayer {
    bool made = false;
    std::string text;
    Rgb colour;
    int pixels = 0;
    int w = 0;
    int h = 0;
    PixelRect ink;  // where its letters are, in its own pixels
  } layer_;
};

}  // namespace nupika
