// Draws the saver form's scene in its window by the paint plan: what the
// last events changed, and what the system asks to have painted again.
#pragma once

#include "windows_api.h"

#include <vector>

#include "canvas.h"
#include "forms.h"
#include "paint_plan.h"
#include "screen_layout.h"

namespace nupika::win32 {

class ScenePainter {
 public:
  ScenePainter(SaverForm& form, SaverLayout& layout);
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Redraws what the last event changed.
  void PaintDamage(HWND hwnd);
  // WM_PAINT: draws what the system asks for.
  void PaintExposed(HWND hwnd);

 private:
  PaintScene Describe();
  // Draws the clock's text, transparent, with its top-left at `x`, `y` and
  // clipped to `clip` (nothing: unclipped).
  void DrawClockText(HDC dc, int x, int y, const RECT* clip);
  // Carries out the plan's operations on `target`, the window's DC.
  void Execute(HDC target, const std::vector<PaintOp>& ops);

  SaverForm& form_;
  SaverLayout& layout_;
  PaintPlan plan_;
  // No full-screen bitmap: the plan copies straight to the window but
  // where the pet and the clock meet, which is composed in here first.
  Canvas compose_;
  Canvas text_;               // the clock's text on black, as the plan last asked it drawn
  HDC picture_dc_ = nullptr;  // the pet's frame is selected in here to be copied
  HGDIOBJ picture_original_ = nullptr;
};

}  // namespace nupika::win32
