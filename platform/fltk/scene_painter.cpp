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

// `r` moved by `x`, `y`: a picture's ink, say, where its corner stands.
PixelRect Offset(const PixelRect& r, int x, int y) { return {r.x + x, r.y + y, r.w, r.h}; }

// Blackens `r` around `keep`, a part of it that is about to be drawn over.
// Setting the pen each time costs nothing: Xlib sends a colour only when it
// changes.
void FillAround(const PixelRect& r, const PixelRect& keep) {
  fl_color(FL_BLACK);
  if (keep.w <= 0 || keep.h <= 0) {
    Fill(r);
    return;
  }
  const PixelRect bands[] = {
      {r.x, r.y, r.w, keep.y - r.y},
      {r.x, keep.y + keep.h, r.w, r.y + r.h - keep.y - keep.h},
      {r.x, keep.y, keep.x - r.x, keep.h},
      {keep.x + keep.w, keep.y, r.x + r.w - keep.x - keep.w, keep.h},
  };
  for (const PixelRect& b : bands) {
    if (b.w > 0 && b.h > 0) Fill(b);
  }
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

}  // namespace

ScenePainter::~ScenePainter() {
  if (buffer_) fl_delete_offscreen(buffer_);
  if (clock_cache_.pixmap) fl_delete_offscreen(clock_cache_.pixmap);
}

void ScenePainter::PaintDamage(const std::vector<TwipRect>& damage, int w, int h) {
  // What the clock does not touch goes first, and on its way before the
  // clock's first text: that looks its font up (fontconfig starting, some
  // milliseconds), which would hold back the pet's first frame.
  const SaverScene& scene = form_.Scene();
  const PixelRect clock = scene.ClockShown() ? layout_.ToWindow(scene.clock) : PixelRect{};
  bool clock_damaged = false;
  for (const TwipRect& t : damage) {
    const PixelRect r = layout_.ToWindow(t);
    if (Overlap(r, clock)) {
      clock_damaged = true;
    } else {
      Paint(r, w, h);
    }
  }
  if (!clock_damaged) return;
  if (!clock_cache_.pixmap) XFlush(fl_display);
  UpdateClockCache();
  for (const TwipRect& t : damage) {
    const PixelRect r = layout_.ToWindow(t);
    if (Overlap(r, clock)) Paint(r, w, h);
  }
}

void ScenePainter::DrawAll(int w, int h) {
  // Every monitor black, the scene on the stage alone.
  const PixelRect& stage = layout_.stage;
  // Clipped to what was exposed, the rest stays as it was, lit or not.
  if (!fl_clip_region()) lit_.clear();
  FillAround({0, 0, w, h}, Intersection(stage, {0, 0, w, h}));
  fl_push_clip(stage.x, stage.y, stage.w, stage.h);
  DrawScene({0, 0, w, h});
  fl_pop_clip();
  const SaverScene& scene = form_.Scene();
  const PixelRect shown = Intersection(stage, {0, 0, w, h});
  PixelRect pet_ink;
  if (const ServerPicture* image = PictureFor(scene.pet_picture, layout_.scale)) {
    pet_ink = Offset(image->ink, layout_.WindowX(scene.pet.left), layout_.WindowY(scene.pet.top));
  }
  const PixelRect clock = scene.ClockShown() ? layout_.ToWindow(scene.clock) : PixelRect{};
  Redrawn({}, {Intersection(shown, pet_ink), Intersection(shown, clock)});
}

void ScenePainter::Blacken(const PixelRect& r, const PixelRect& keep) {
  PixelRect dirty;
  for (auto it = lit_.begin(); it != lit_.end();) {
    const PixelRect part = Intersection(*it, r);
    dirty = Bounds(dirty, part);
    // Wholly within, it is black now but for `keep`, noted below.
    it = part == *it ? lit_.erase(it) : it + 1;
  }
  if (!dirty.Empty()) FillAround(dirty, Intersection(keep, dirty));
  Redrawn({}, {keep});
}

void ScenePainter::Redrawn(const PixelRect& r, std::initializer_list<PixelRect> lit) {
  if (!r.Empty()) std::erase_if(lit_, [&r](const PixelRect& l) { return Intersection(l, r) == l; });
  for (const PixelRect& l : lit) {
    if (!l.Empty()) lit_.push_back(l);
  }
  // Exposures that leave their old rectangles standing could make a long
  // list; one covering them all is as true, and a step's fill never goes
  // past its damage.
  constexpr std::size_t kMostLit = 8;
  if (lit_.size() > kMostLit) {
    PixelRect all;
    for (const PixelRect& l : lit_) all = Bounds(all, l);
    lit_.assign(1, all);
  }
}

void ScenePainter::Paint(PixelRect r, int w, int h) {
  // The scene never reaches past the stage onto another monitor.
  r = Intersection(Intersection(r, layout_.stage), {0, 0, w, h});
  if (r.w <= 0 || r.h <= 0) return;
  const SaverScene& scene = form_.Scene();
  const ServerPicture* image = PictureFor(scene.pet_picture, layout_.scale);
  const PixelRect pet =
      image ? PixelRect{layout_.WindowX(scene.pet.left), layout_.WindowY(scene.pet.top), image->w, image->h}
            : PixelRect{};
  const bool clock_shown = scene.ClockShown();
  const PixelRect clock = clock_shown ? layout_.ToWindow(scene.clock) : PixelRect{};
  const bool pet_here = image && Overlap(pet, r);
  const bool clock_here = clock_shown && Overlap(clock, r);
  // Where only one of them shows, its lit part is copied straight to the
  // screen and the rest blackened around it: no pixel is drawn twice, so
  // nothing flickers, and the display server copies (its dearest work) as
  // little as it can.
  if (!pet_here && !clock_here) {
    Blacken(r, {});
    return;
  }
  if (pet_here && !clock_here) {
    CopyInk(image->pixmap, pet.x, pet.y, image->ink, pet, r);
    return;
  }
  if (clock_here && !pet_here && ClockCacheCurrent()) {
    // The cache's corner stands a pixel up and left of the text's origin.
    CopyInk(clock_cache_.pixmap, layout_.WindowX(scene.clock.left) - 1, layout_.WindowY(scene.clock.top) - 1,
            clock_cache_.ink, clock, r);
    return;
  }
  // Text over the pet: drawn off screen and copied in one piece.
  if (!buffer_ || r.w > buffer_w_ || r.h > buffer_h_) {
    if (buffer_) fl_delete_offscreen(buffer_);
    buffer_w_ = std::max(r.w, buffer_w_);
    buffer_h_ = std::max(r.h, buffer_h_);
    buffer_ = fl_create_offscreen(buffer_w_, buffer_h_);
  }
  fl_begin_offscreen(buffer_);
  DrawScene(r);
  fl_end_offscreen();
  fl_copy_offscreen(r.x, r.y, r.w, r.h, buffer_, 0, 0);
  const PixelRect ink = image ? Offset(image->ink, pet.x, pet.y) : PixelRect{};
  Redrawn(r, {Intersection(r, ink), Intersection(r, clock)});
}

void ScenePainter::CopyInk(Fl_Offscreen from, int x, int y, const PixelRect& ink, const PixelRect& box,
                           const PixelRect& r) {
  const PixelRect keep = Intersection(Intersection(box, r), Offset(ink, x, y));
  Blacken(r, keep);
  if (!keep.Empty()) Copy(from, keep.x - x, keep.y - y, keep);
}

bool ScenePainter::ClockCacheCurrent() const {
  const SaverScene& scene = form_.Scene();
  return clock_cache_.pixmap && scene.clock_colour && clock_cache_.text == scene.clock_text &&
         clock_cache_.colour == *scene.clock_colour;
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
  const TextLayout& laid = LaidOut(font, text, scale.PointsToPixels(font.points));
  const PixelRect& ink = laid.ink;
  if (ink.w <= 0 || ink.h <= 0) return {};
  // A pixel to spare all round for the softened edges.
  return scale.ToTwips(PixelRect{ink.x - 1, laid.baseline + ink.y - 1, ink.w + 2, ink.h + 2});
}

void ScenePainter::UpdateClockCache() {
  const SaverScene& scene = form_.Scene();
  if (!scene.clock_colour) return;
  // Sized by the box alone, not by where it stands: the pixels it covers
  // grow by one as it moves between whole pixels.
  const float tpp = layout_.scale.TwipsPerPixel();
  const int w = static_cast<int>(std::ceil(scene.clock.width / tpp)) + 2;
  const int h = static_cast<int>(std::ceil(scene.clock.height / tpp)) + 2;
  if (clock_cache_.pixmap && clock_cache_.text == scene.clock_text && clock_cache_.colour == *scene.clock_colour &&
      clock_cache_.w == w && clock_cache_.h == h) {
    return;
  }
  if (!clock_cache_.pixmap || clock_cache_.w != w || clock_cache_.h != h) {
    if (clock_cache_.pixmap) fl_delete_offscreen(clock_cache_.pixmap);
    clock_cache_.w = w;
    clock_cache_.h = h;
    clock_cache_.pixmap = fl_create_offscreen(clock_cache_.w, clock_cache_.h);
  }
  clock_cache_.text = scene.clock_text;
  clock_cache_.colour = *scene.clock_colour;
  fl_begin_offscreen(clock_cache_.pixmap);
  fl_rectf(0, 0, clock_cache_.w, clock_cache_.h, FL_BLACK);
  DrawClockText(1, 1);  // a pixel of margin: the text's origin rounds apart from its box
  // Where the letters fall, with a pixel to spare for their softened edges.
  const TextLayout& text =
      LaidOut(scene.clock_font, scene.clock_text, layout_.scale.PointsToPixels(scene.clock_font.points));
  const PixelRect& ink = text.ink;
  const int left = ink.Empty() ? 0 : 1;  // no letters: no place to move
  clock_cache_.ink = Intersection({left + ink.x - 1, 1 + text.baseline + ink.y - 1, ink.w + 3, ink.h + 2},
                                  {0, 0, clock_cache_.w, clock_cache_.h});
  fl_end_offscreen();
}

void ScenePainter::DrawScene(const PixelRect& r) {
  fl_rectf(0, 0, r.w, r.h, FL_BLACK);
  const SaverScene& scene = form_.Scene();
  const ServerPicture* image = PictureFor(scene.pet_picture, layout_.scale);
  if (image) {
    fl_copy_offscreen(layout_.WindowX(scene.pet.left) - r.x, layout_.WindowY(scene.pet.top) - r.y, image->w, image->h,
                      image->pixmap, 0, 0);
  }
  if (!scene.ClockShown()) return;
  const PixelRect c = layout_.ToWindow(scene.clock);
  const int tx = layout_.WindowX(scene.clock.left), ty = layout_.WindowY(scene.clock.top);
  const PixelRect pet = layout_.ToWindow(scene.pet);
  const bool over_pet = image && Overlap(pet, c);
  if (!over_pet && ClockCacheCurrent()) {
    // Text on black is what transparent text over the bare window looks like.
    fl_copy_offscreen(c.x - r.x, c.y - r.y, c.w, c.h, clock_cache_.pixmap, 1 - (tx - c.x), 1 - (ty - c.y));
    return;
  }
  fl_push_clip(c.x - r.x, c.y - r.y, c.w, c.h);
  DrawClockText(tx - r.x, ty - r.y);
  fl_pop_clip();
}

}  // namespace nupika::fltk
