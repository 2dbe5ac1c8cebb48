#include "paint_plan.h"

#include <algorithm>
#include <cmath>

namespace nupika {

namespace {

// `r` moved by `x`, `y`: a picture's ink, say, where its corner stands.
PixelRect Offset(const PixelRect& r, int x, int y) { return {r.x + x, r.y + y, r.w, r.h}; }

}  // namespace

TwipRect ClockInk(const PixelRect& letters, const DeviceScale& scale) {
  if (letters.Empty()) return {};
  return scale.ToTwips(PixelRect{letters.x - 1, letters.y - 1, letters.w + 2, letters.h + 2});
}

// The scene's pieces in the drawable's pixels.
struct PaintPlan::Places {
  PixelRect area;     // the stage, as far as the drawable reaches
  PixelRect pet;      // the picture's box; empty without one
  PixelRect pet_ink;  // its part that is not black
  PixelRect clock;    // the clock's box; empty while it shows nothing
  int text_x = 0;     // the text's top-left
  int text_y = 0;
  PixelRect text_ink;  // where the text layer's letters fall; set by UpdateText
};

PaintPlan::Places PaintPlan::Place(const PaintScene& s) {
  Places p;
  const SaverLayout& layout = s.layout;
  p.area = Intersection(layout.stage, s.drawable);
  if (s.pet_w > 0 && s.pet_h > 0) {
    p.pet = {layout.WindowX(s.scene.pet.left), layout.WindowY(s.scene.pet.top), s.pet_w, s.pet_h};
    p.pet_ink = Intersection(Offset(s.pet_ink, p.pet.x, p.pet.y), p.pet);
  }
  if (s.scene.ClockShown()) {
    p.clock = layout.ToWindow(s.scene.clock);
    p.text_x = layout.WindowX(s.scene.clock.left);
    p.text_y = layout.WindowY(s.scene.clock.top);
  }
  return p;
}

void PaintPlan::UpdateText(const PaintScene& s, Places& p) {
  const SaverScene& scene = s.scene;
  const DeviceScale& scale = s.layout.scale;
  const int pixels = scale.PointsToPixels(scene.clock_font.points);
  // Sized by the box alone, not by where it stands: the pixels it covers
  // grow by one as it moves between whole pixels, and the text's origin
  // rounds apart from its box by one.
  const float tpp = scale.TwipsPerPixel();
  const int w = static_cast<int>(std::ceil(scene.clock.width / tpp)) + 2;
  const int h = static_cast<int>(std::ceil(scene.clock.height / tpp)) + 2;
  TextLayer& l = layer_;
  if (!l.made || l.text != scene.clock_text || !(l.colour == *scene.clock_colour) || l.pixels != pixels || l.w != w ||
      l.h != h) {
    l.made = true;
    l.text = scene.clock_text;
    l.colour = *scene.clock_colour;
    l.pixels = pixels;
    l.w = w;
    l.h = h;
    // The text stands at (1, 1); its letters with a pixel to spare all
    // round for their softened edges, and one more on the right for the
    // last letter's slant.
    const PixelRect letters = measure_(scene.clock_text, scene.clock_font, pixels);
    l.ink = letters.Empty() ? PixelRect{}
                            : Intersection({letters.x, letters.y, letters.w + 3, letters.h + 2}, {0, 0, w, h});
    ops_.push_back({PaintOp::Kind::RedrawText, {0, 0, w, h}});
  }
  p.text_ink = Intersection(Offset(l.ink, p.text_x - 1, p.text_y - 1), p.clock);
}

const std::vector<PaintOp>& PaintPlan::Damage(const PaintScene& s, std::span<const TwipRect> damage) {
  ops_.clear();
  Places p = Place(s);
  // What the clock does not touch goes first, on its way before the text
  // layer's first drawing, which looks its font up.
  bool clock_damaged = false;
  for (const TwipRect& t : damage) {
    const PixelRect r = s.layout.ToWindow(t);
    if (Overlap(r, p.clock)) {
      clock_damaged = true;
    } else {
      Paint(p, r);
    }
  }
  if (!clock_damaged) return ops_;
  UpdateText(s, p);
  for (const TwipRect& t : damage) {
    const PixelRect r = s.layout.ToWindow(t);
    if (Overlap(r, p.clock)) Paint(p, r);
  }
  return ops_;
}

const std::vector<PaintOp>& PaintPlan::Exposed(const PaintScene& s, PixelRect r) {
  // Only a paint of everything can forget what was lit: the system may
  // draw an exposure within a region smaller than its bounds, and the
  // pixels left alone keep what they showed.
  if (Intersection(r, s.drawable) == s.drawable) lit_.clear();
  Whole(s, r);
  for (const PixelRect& d : drawn_) AddLit(d);
  return ops_;
}

const std::vector<PaintOp>& PaintPlan::Whole(const PaintScene& s, PixelRect r) {
  ops_.clear();
  drawn_.clear();
  Places p = Place(s);
  r = Intersection(r, s.drawable);
  const PixelRect area = Intersection(r, p.area);
  FillAround(r, area, {});  // every other monitor black
  if (area.Empty()) return ops_;
  if (Overlap(area, p.clock)) UpdateText(s, p);
  Draw(p, area, area, drawn_);
  return ops_;
}

void PaintPlan::Paint(const Places& p, PixelRect r) {
  // The scene never reaches past the stage onto another monitor.
  r = Intersection(r, p.area);
  if (r.Empty()) return;
  drawn_.clear();
  Draw(p, r, Blacken(r), drawn_);
  for (const PixelRect& d : drawn_) AddLit(d);
}

void PaintPlan::Draw(const Places& p, const PixelRect& r, const PixelRect& dirty, std::vector<PixelRect>& lit) {
  const PixelRect pet = Intersection(p.pet_ink, r);
  const PixelRect clock = Intersection(p.text_ink, r);
  if (Overlap(pet, clock)) {
    // The text over the pet: drawn off screen where the two meet, and
    // copied in one piece.
    const PixelRect both = Bounds(pet, clock);
    FillAround(dirty, both, {});
    Compose(p, both, lit);
    return;
  }
  // Each lit part is copied straight to the drawable and the rest
  // blackened around them: no pixel is drawn twice, so nothing flickers,
  // and the display server copies as little as it can.
  FillAround(dirty, pet, clock);
  Copy(PaintOp::Kind::CopyPicture, pet, p.pet.x, p.pet.y);
  Copy(PaintOp::Kind::CopyText, clock, p.text_x - 1, p.text_y - 1);
  lit.push_back(pet);
  lit.push_back(clock);
}

void PaintPlan::Compose(const Places& p, const PixelRect& c, std::vector<PixelRect>& lit) {
  ops_.push_back({PaintOp::Kind::BeginCompose, c});
  ops_.push_back({PaintOp::Kind::Fill, c});
  const PixelRect pet = Intersection(p.pet_ink, c);
  Copy(PaintOp::Kind::CopyPicture, pet, p.pet.x, p.pet.y);
  lit.push_back(pet);
  // Clipped to its box, as the element clips it.
  const PixelRect box = Intersection(p.clock, c);
  ops_.push_back({PaintOp::Kind::ComposeText, box, p.text_x, p.text_y});
  lit.push_back(box);
  ops_.push_back({PaintOp::Kind::EndCompose, c});
}

PixelRect PaintPlan::Blacken(const PixelRect& r) {
  PixelRect dirty;
  for (auto it = lit_.begin(); it != lit_.end();) {
    const PixelRect part = Intersection(*it, r);
    dirty = Bounds(dirty, part);
    // Wholly within, it is black once `r` is drawn, but for what that
    // drawing lights anew.
    it = part == *it ? lit_.erase(it) : it + 1;
  }
  return dirty;
}

void PaintPlan::FillAround(const PixelRect& r, const PixelRect& keep, const PixelRect& keep_too) {
  if (r.Empty()) return;
  const PixelRect k = Intersection(keep, r);
  if (k.Empty()) {
    if (keep_too.Empty()) {
      ops_.push_back({PaintOp::Kind::Fill, r});
    } else {
      FillAround(r, keep_too, {});
    }
    return;
  }
  const PixelRect bands[] = {
      {r.x, r.y, r.w, k.y - r.y},
      {r.x, k.y + k.h, r.w, r.y + r.h - k.y - k.h},
      {r.x, k.y, k.x - r.x, k.h},
      {k.x + k.w, k.y, r.x + r.w - k.x - k.w, k.h},
  };
  for (const PixelRect& b : bands) {
    if (!b.Empty()) FillAround(b, keep_too, {});
  }
}

void PaintPlan::Copy(PaintOp::Kind kind, const PixelRect& to, int origin_x, int origin_y) {
  if (!to.Empty()) ops_.push_back({kind, to, to.x - origin_x, to.y - origin_y});
}

void AddWithinMost(std::vector<PixelRect>& rects, const PixelRect& r) {
  if (r.Empty()) return;
  rects.push_back(r);
  if (rects.size() > kMostRects) {
    PixelRect all;
    for (const PixelRect& l : rects) all = Bounds(all, l);
    rects.assign(1, all);
  }
}

// A step's fill never goes past its damage, so a lit rectangle grown to
// cover others costs no pixel more.
void PaintPlan::AddLit(const PixelRect& r) { AddWithinMost(lit_, r); }

}  // namespace nupika
