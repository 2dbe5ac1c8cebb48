/*
 * Gathers the form's scene, the layout and the picture's size into a PaintScene, has the plan turn
 * it into a list of operations, and carries these out with GDI. PaintDamage starts from the form's
 * own damage, PaintExposed from the rectangle the system reports; both go through Describe and
 * Execute. The text canvas and the picture DC outlive a single paint, so a later one can copy the
 * text drawn earlier.
 */
#include "scene_painter.h"

#include <string>

#include "clock_font.h"
#include "picture_cache.h"
#include "text.h"

namespace nupika::win32 {

ScenePainter::ScenePainter(SaverForm& form, SaverLayout& layout)
    : form_(form), layout_(layout), plan_([&layout](const std::string& text, const TextFont& font, int) {
        // The layout is captured by reference, so a scale changed later is used at the next call.
        return ClockLetters(text, font, layout.scale);
      }) {}

ScenePainter::~ScenePainter() {
  compose_.Release();
  text_.Release();
  if (picture_dc_) {
    // A bitmap still selected into a DC cannot be deleted, so the picture is swapped out before
    // the DC goes.
    if (picture_original_) SelectObject(picture_dc_, picture_original_);
    DeleteDC(picture_dc_);
  }
}

PaintScene ScenePainter::Describe() {
  const SaverScene& scene = form_.Scene();
  const PixelRect drawable{0, 0, layout_.window.w, layout_.window.h};  // the window's client area
  const SIZE size = PictureBitmapSize(scene.pet_picture, layout_.scale);
  if (size.cx <= 0) return {scene, layout_, drawable, 0, 0, {}};
  return {scene, layout_, drawable, size.cx, size.cy, PictureBitmapInk(scene.pet_picture, layout_.scale)};
}

void ScenePainter::DrawClockText(HDC dc, int x, int y, const RECT* clip) {
  const SaverScene& scene = form_.Scene();
  const std::wstring text = Utf16(scene.clock_text);
  HGDIOBJ previous = SelectObject(dc, ClockFont(scene.clock_font, layout_.scale));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  SetTextColor(dc, RGB(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b));
  ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  SelectObject(dc, previous);
}

void ScenePainter::Execute(HDC target, const std::vector<PaintOp>& ops) {
  HDC dc = target;     // where the operations draw: the window, or the compose canvas
  int ox = 0, oy = 0;  // the window position dc's corner stands for
  bool picture_ready = false;
  for (const PaintOp& op : ops) {
    const PixelRect& r = op.to;
    const int x = r.x - ox, y = r.y - oy;
    switch (op.kind) {
      case PaintOp::Kind::Fill:
        PatBlt(dc, x, y, r.w, r.h, BLACKNESS);
        break;
      case PaintOp::Kind::CopyPicture:
        if (!picture_ready) {
          HBITMAP picture = PictureBitmap(form_.Scene().pet_picture, layout_.scale);
          if (!picture_dc_) picture_dc_ = CreateCompatibleDC(target);
          if (!picture || !picture_dc_) break;
          HGDIOBJ previous = SelectObject(picture_dc_, picture);
          // Only the first select returns the DC's own bitmap; later ones return the frame
          // selected before.
          if (!picture_original_) picture_original_ = previous;
          picture_ready = true;
        }
        BitBlt(dc, x, y, r.w, r.h, picture_dc_, op.from_x, op.from_y, SRCCOPY);
        break;
      case PaintOp::Kind::CopyText:
        if (text_.dc) BitBlt(dc, x, y, r.w, r.h, text_.dc, op.from_x, op.from_y, SRCCOPY);
        break;
      case PaintOp::Kind::RedrawText:
        if (!text_.Fit(target, r.w, r.h, true)) break;
        PatBlt(text_.dc, 0, 0, r.w, r.h, BLACKNESS);
        DrawClockText(text_.dc, 1, 1, nullptr);
        break;
      case PaintOp::Kind::BeginCompose:
        // If the canvas cannot be had, dc stays the window and the offsets stay 0, so the
        // operations that follow draw directly and EndCompose copies nothing. Otherwise, for a
        // region at (300, 200), an operation at (310, 205) lands at (10, 5) on the canvas.
        if (!compose_.Fit(target, r.w, r.h, false)) break;
        dc = compose_.dc;
        ox = r.x;
        oy = r.y;
        break;
      case PaintOp::Kind::ComposeText: {
        const RECT clip{x, y, x + r.w, y + r.h};
        // Here from_x and from_y are the text's origin in window coordinates, not a place in a
        // source bitmap as for the copies.
        DrawClockText(dc, op.from_x - ox, op.from_y - oy, &clip);
        break;
      }
      case PaintOp::Kind::EndCompose:
        if (dc != target) BitBlt(target, r.x, r.y, r.w, r.h, dc, 0, 0, SRCCOPY);
        dc = target;
        ox = oy = 0;
        break;
    }
  }
}

void ScenePainter::PaintDamage(HWND hwnd) {
  const std::vector<TwipRect> damage = form_.TakeDamage();
  if (damage.empty()) return;
  HDC dc = GetDC(hwnd);
  Execute(dc, plan_.Damage(Describe(), damage));
  ReleaseDC(hwnd, dc);
}

void ScenePainter::PaintExposed(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the region as painted; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT& p = ps.rcPaint;
  Execute(dc, plan_.Exposed(Describe(), {p.left, p.top, p.right - p.left, p.bottom - p.top}));
  EndPaint(hwnd, &ps);
}

}  // namespace nupika::win32
