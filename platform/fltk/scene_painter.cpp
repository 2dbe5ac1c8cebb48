#include "scene_painter.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "fonts.h"
#include "picture_cache.h"

namespace nupika::fltk {

namespace {

// A step's fills and copies go to Xlib itself: FLTK's calls only pass them
// on, through a clip to 16 bits that window coordinates never need. The pen
// stays FLTK's, whose colour it remembers.
void Fill(const PixelRect& r) {
  XFillRectangle(fl_display, fl_window, fl_gc, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
}

// Copies `from`'s pixels at `x`, `y` to `to` on the current drawable.
void Copy(Fl_Offscreen from, int x, int y, const PixelRect& to) {
  XCopyArea(fl_display, from, fl_window, fl_gc, x, y, static_cast<unsigned>(to.w), static_cast<unsigned>(to.h), to.x,
            to.y);
}

// A text laid out in the faces it is drawn in, at one size: measured once
// for each text (the clock's changes once a second), for its ink before it
// is drawn, and drawn by the same measures.
struct TextLayout {
  std::string text;
  std::span<const char* const> families;
  bool bold = false;
  bool italic = false;
  int size = 0;
  bool made = false;
  std::vector<FaceRun> runs;
  std::vector<int> starts;  // each run's left edge, from the text's
  int baseline = 0;         // from the box's top: the first face's, for every run
  // Where the letters fall, from the text's left edge and its baseline.
  PixelRect ink;
};

// Asking fontconfig costs start-up time that a saver without the clock need
// not pay: laid out on first use of each text.
const TextLayout& LaidOut(const TextFont& font, const std::string& text, int size) {
  static TextLayout last;
  if (last.made && last.size == size && last.bold == font.bold && last.italic == font.italic &&
      last.families.data() == font.families.data() && last.families.size() == font.families.size() &&
      last.text == text) {
    return last;
  }
  last.text = text;
  last.families = font.families;
  last.bold = font.bold;
  last.italic = font.italic;
  last.size = size;
  last.made = true;
  last.runs = FaceRuns(font, text);
  last.starts.clear();
  last.ink = {};
  // No text, or no font to draw it in: nothing is drawn.
  if (last.runs.empty()) return last;
  fl_font(last.runs.front().font, size);
  last.baseline = fl_height() - fl_descent();
  int x = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const FaceRun& run : last.runs) {
    last.starts.push_back(x);
    fl_font(run.font, size);
    int dx = 0, dy = 0, w = 0, h = 0;
    fl_text_extents(run.text.c_str(), static_cast<int>(run.text.size()), dx, dy, w, h);
    if (w > 0 && h > 0) {
      x0 = any ? std::min(x0, x + dx) : x + dx;
      y0 = any ? std::min(y0, dy) : dy;
      x1 = any ? std::max(x1, x + dx + w) : x + dx + w;
      y1 = any ? std::max(y1, dy + h) : dy + h;
      any = true;
    }
    x += static_cast<int>(std::lround(fl_width(run.text.c_str(), static_cast<int>(run.text.size()))));
  }
  last.ink = {x0, y0, x1 - x0, y1 - y0};
  return last;
}

// Where the letters of `text` fall, from its top-left.
PixelRect Letters(const std::string& text, const TextFont& font, int pixels) {
  const TextLayout& laid = LaidOut(font, text, pixels);
  const PixelRect& ink = laid.ink;
  if (ink.w <= 0 || ink.h <= 0) return {};
  return {ink.x, laid.baseline + ink.y, ink.w, ink.h};
}

}  // namespace

ScenePainter::ScenePainter(SaverForm& form, const SaverLayout& layout) : form_(form), layout_(layout), plan_(Letters) {}

ScenePainter::~ScenePainter() {
  if (buffer_) fl_delete_offscreen(buffer_);
  if (text_) fl_delete_offscreen(text_);
}

PaintScene ScenePainter::Describe(int w, int h) {
  const SaverScene& scene = form_.Scene();
  picture_ = PictureFor(scene.pet_picture, layout_.scale);
  return picture_ ? PaintScene{scene, layout_, {0, 0, w, h}, picture_->w, picture_->h, picture_->ink}
                  : PaintScene{scene, layout_, {0, 0, w, h}, 0, 0, {}};
}

void ScenePainter::PaintDamage(const std::vector<TwipRect>& damage, int w, int h) {
  pen_black_ = false;  // FLTK's pen, which others draw with too
  Execute(plan_.Damage(Describe(w, h), damage));
}

void ScenePainter::DrawAll(int w, int h) {
  PixelRect exposed{0, 0, w, h};
  if (Fl_Region clip = fl_clip_region()) {
    XRectangle box;
    XClipBox(clip, &box);
    exposed = {box.x, box.y, box.width, box.height};
  }
  pen_black_ = false;
  Execute(plan_.Exposed(Describe(w, h), exposed));
}

void ScenePainter::Execute(std::span<const PaintOp> ops) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const PaintOp& op = ops[i];
    const PixelRect& r = op.to;
    if (op.kind != PaintOp::Kind::BeginCompose) {
      Draw(op);
      continue;
    }
    std::size_t end = i + 1;
    while (end < ops.size() && ops[end].kind != PaintOp::Kind::EndCompose) ++end;
    if (!buffer_ || r.w > buffer_w_ || r.h > buffer_h_) {
      if (buffer_) fl_delete_offscreen(buffer_);
      buffer_w_ = std::max(r.w, buffer_w_);
      buffer_h_ = std::max(r.h, buffer_h_);
      buffer_ = fl_create_offscreen(buffer_w_, buffer_h_);
    }
    origin_x_ = r.x;
    origin_y_ = r.y;
    fl_begin_offscreen(buffer_);
    Execute(ops.subspan(i + 1, end - i - 1));
    fl_end_offscreen();
    origin_x_ = origin_y_ = 0;
    fl_copy_offscreen(r.x, r.y, r.w, r.h, buffer_, 0, 0);
    i = end;
  }
}

void ScenePainter::Draw(const PaintOp& op) {
  const PixelRect& r = op.to;
  const PixelRect here{r.x - origin_x_, r.y - origin_y_, r.w, r.h};
  switch (op.kind) {
    case PaintOp::Kind::Fill:
      if (!pen_black_) fl_color(FL_BLACK);
      pen_black_ = true;
      Fill(here);
      break;
    case PaintOp::Kind::CopyPicture:
      Copy(picture_->native, op.from_x, op.from_y, here);
      break;
    case PaintOp::Kind::CopyText:
      Copy(text_, op.from_x, op.from_y, here);
      break;
    case PaintOp::Kind::RedrawText:
      RedrawText(r.w, r.h);
      pen_black_ = false;
      break;
    case PaintOp::Kind::ComposeText:
      fl_push_clip(here.x, here.y, here.w, here.h);
      DrawClockText(op.from_x - origin_x_, op.from_y - origin_y_);
      fl_pop_clip();
      pen_black_ = false;
      break;
    case PaintOp::Kind::BeginCompose:
    case PaintOp::Kind::EndCompose:
      break;  // Execute's
  }
}

void ScenePainter::DrawClockText(int x, int y) {
  const SaverScene& scene = form_.Scene();
  const TextLayout& text =
      LaidOut(scene.clock_font, scene.clock_text, layout_.scale.PointsToPixels(scene.clock_font.points));
  fl_color(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b);
  for (std::size_t i = 0; i < text.runs.size(); ++i) {
    const FaceRun& run = text.runs[i];
    fl_font(run.font, text.size);
    fl_draw(run.text.c_str(), static_cast<int>(run.text.size()), x + text.starts[i], y + text.baseline);
  }
}

TwipRect ScenePainter::TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale) {
  return ClockInk(Letters(text, font, scale.PointsToPixels(font.points)), scale);
}

void ScenePainter::RedrawText(int w, int h) {
  // The first text waits for its face: what is drawn so far goes out first.
  if (!text_) XFlush(fl_display);
  if (!text_ || text_w_ != w || text_h_ != h) {
    if (text_) fl_delete_offscreen(text_);
    text_w_ = w;
    text_h_ = h;
    text_ = fl_create_offscreen(w, h);
  }
  fl_begin_offscreen(text_);
  fl_rectf(0, 0, w, h, FL_BLACK);
  DrawClockText(1, 1);
  fl_end_offscreen();
}

}  // namespace nupika::fltk
