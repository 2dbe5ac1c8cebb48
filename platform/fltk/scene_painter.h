#pragma once

// Before the X headers, whose macro None would clash with Picture::None.
#include "fonts.h"
#include "forms.h"
#include "screen_layout.h"

#include <FL/Enumerations.H>
#include <FL/x.H>

#include <initializer_list>
#include <string>
#include <vector>

namespace nupika::fltk {

// Draws a saver form's scene onto FLTK's current drawable, which is `w` x `h`
// pixels: the saver's own window or a daemon's. The scene plays on the
// layout's stage, at its scale; the rest is black. The pixmaps it keeps are
// of FLTK's visual, which must be the drawable's.
class ScenePainter {
 public:
  // `layout` is the window's, kept up to date by it.
  ScenePainter(SaverForm& form, const SaverLayout& layout) : form_(form), layout_(layout) {}
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Redraws the rectangles whose pixels changed, each on its own.
  void PaintDamage(const std::vector<TwipRect>& damage, int w, int h);
  // Draws the whole drawable: black, and the scene on the stage.
  void DrawAll(int w, int h);
  // Runtime::TextInk for the clock's text at this scale; the display must be open.
  static TwipRect TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale);

 private:
  // Draws the area `r` at the current drawable's origin.
  void DrawScene(const PixelRect& r);

  void Paint(PixelRect r, int w, int h);
  // Blackens `r` around `keep`, which is drawn over next; only the pixels
  // that may be lit are filled, since the rest of the drawable is black.
  void Blacken(const PixelRect& r, const PixelRect& keep);
  // Blackens `r` but where `from`'s ink (`ink` from its corner at `x`, `y`)
  // falls within `box`, and copies that part straight from `from`.
  void CopyInk(Fl_Offscreen from, int x, int y, const PixelRect& ink, const PixelRect& box, const PixelRect& r);
  // `r` was drawn whole, and is lit no more than at `lit`.
  void Redrawn(const PixelRect& r, std::initializer_list<PixelRect> lit);
  // Draws the clock's text with its left edge at `x` and its box's top at `y`.
  void DrawClockText(int x, int y);
  void UpdateClockCache();
  bool ClockCacheCurrent() const;

  SaverForm& form_;
  const SaverLayout& layout_;
  Fl_Offscreen buffer_ = 0;
  int buffer_w_ = 0;
  int buffer_h_ = 0;
  // Where the drawable may not be black: rectangles around what was drawn
  // on it. Each step blackens only their part of its damage, as few pixels
  // and fills as a bare client blackens where its sprite was.
  std::vector<PixelRect> lit_;
  // The clock's text on black, drawn once per text or colour: while the pet
  // is elsewhere, each step of a scrolling clock is a copy of it.
  struct ClockCache {
    Fl_Offscreen pixmap = 0;
    int w = 0;
    int h = 0;
    std::string text;
    Rgb colour;
    PixelRect ink;  // where the letters are, in the pixmap
  } clock_cache_;
};

}  // namespace nupika::fltk
