#pragma once

#include "x11.h"

#include <FL/Enumerations.H>

#include <span>
#include <string>
#include <vector>

#include "fonts.h"
#include "forms.h"
#include "paint_plan.h"
#include "picture_cache.h"
#include "screen_layout.h"

namespace nupika::fltk {

// Draws a saver form's scene onto FLTK's current drawable, which is `w` x `h`
// pixels: the saver's own window or a daemon's. It carries out the paint
// plan's operations through Xlib; the scene plays on the layout's stage, at
// its scale, and the rest is black. The pixmaps it keeps are of FLTK's
// visual, which must be the drawable's.
class ScenePainter {
 public:
  // `layout` is the window's, kept up to date by it.
  ScenePainter(SaverForm& form, const SaverLayout& layout);
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Redraws the rectangles whose pixels changed.
  void PaintDamage(const std::vector<TwipRect>& damage, int w, int h);
  // Draws what was exposed (within FLTK's clip, when it has one; else all
  // of the drawable): black, and the scene on the stage.
  void DrawAll(int w, int h);
  // Runtime::TextInk for the clock's text at this scale; the display must be open.
  static TwipRect TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale);

 private:
  PaintScene Describe(int w, int h);
  void Execute(std::span<const PaintOp> ops);
  void Draw(const PaintOp& op);
  // Draws the clock's text with its top-left at `x`, `y`.
  void DrawClockText(int x, int y);
  void RedrawText(int w, int h);

  SaverForm& form_;
  const SaverLayout& layout_;
  PaintPlan plan_;
  const ServerPicture* picture_ = nullptr;  // the pet's, as last described
  // Where a composed area is drawn off screen, grown to the largest yet
  // (no larger than the pet and the clock together).
  Fl_Offscreen buffer_ = 0;
  int buffer_w_ = 0;
  int buffer_h_ = 0;
  // The clock's text on black, as the plan last asked it drawn.
  Fl_Offscreen text_ = 0;
  int text_w_ = 0;
  int text_h_ = 0;
  // Whether FLTK's pen is black since this paint set it so.
  bool pen_black_ = false;
  // While composing: the drawable's position the buffer's corner stands for.
  int origin_x_ = 0;
  int origin_y_ = 0;
};

}  // namespace nupika::fltk
