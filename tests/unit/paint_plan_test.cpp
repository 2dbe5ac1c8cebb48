#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "paint_plan.h"

namespace nupika {
namespace {

// A small drawable of XRGB words that a plan's operations are applied to,
// beside the scene drawn whole by the same pieces: a pet picture with a
// black border round its ink, and a text whose letters blend over what is
// under them, as antialiased text does.
constexpr std::uint32_t kGarbage = 0x00FF00FF;

struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint32_t> p;
  Pixels(int width, int height, std::uint32_t fill = 0)
      : w(width), h(height), p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
  std::uint32_t& At(int x, int y) { return p[static_cast<std::size_t>(y) * w + x]; }
  std::uint32_t At(int x, int y) const { return p[static_cast<std::size_t>(y) * w + x]; }
};

// The pet: `f` pixels of black all round a coloured inside, f = the scale.
Pixels PetPicture(int f) {
  Pixels pic(6 * f, 6 * f);
  for (int y = f; y < 5 * f; ++y) {
    for (int x = f; x < 5 * f; ++x) pic.At(x, y) = 0x101010u * static_cast<std::uint32_t>(1 + (x + 2 * y) % 9) + 7;
  }
  return pic;
}

// The letters: thirteen pixels a character wide and five high (times the
// scale), one pixel in from the text's top-left; coverage varies within.
struct FakeText {
  static PixelRect Letters(const std::string& text, int pixels) {
    const int f = pixels / 48;
    return text.empty() ? PixelRect{} : PixelRect{f, f, 13 * f * static_cast<int>(text.size()), 5 * f};
  }
  static int Coverage(const std::string& text, int pixels, int x, int y) {
    const PixelRect l = Letters(text, pixels);
    if (x < l.x || y < l.y || x >= l.x + l.w || y >= l.y + l.h) return 0;
    const int c = static_cast<unsigned char>(text[static_cast<std::size_t>((x - l.x) / (l.w / text.size()))]);
    return (x * 37 + y * 11 + c) % 200 + 56;
  }
  // Over `under`, as the text's own `a` of coverage blends in `colour`.
  static std::uint32_t Blend(std::uint32_t under, Rgb colour, int a) {
    const auto mix = [a](unsigned u, unsigned o) { return (o * a + u * (255 - a) + 127) / 255; };
    return (mix((under >> 16) & 0xFF, colour.r) << 16) | (mix((under >> 8) & 0xFF, colour.g) << 8) |
           mix(under & 0xFF, colour.b);
  }
  // The text with its top-left at (tx, ty) into `to`, whose (0, 0) stands
  // for (ox, oy), clipped to `clip`.
  static void Draw(Pixels& to, int ox, int oy, const PixelRect& clip, const SaverScene& scene, int pixels, int tx,
                   int ty) {
    const PixelRect c = Intersection(clip, {ox, oy, to.w, to.h});
    for (int y = c.y; y < c.y + c.h; ++y) {
      for (int x = c.x; x < c.x + c.w; ++x) {
        const int a = Coverage(scene.clock_text, pixels, x - tx, y - ty);
        if (a) to.At(x - ox, y - oy) = Blend(to.At(x - ox, y - oy), *scene.clock_colour, a);
      }
    }
  }
};

// What the window shows for the scene: black, the pet, then the text over
// it within its box, all on the stage alone.
Pixels Reference(const SaverScene& scene, const SaverLayout& layout, const Pixels& pet, int w, int h) {
  Pixels out(w, h);
  const PixelRect stage = Intersection(layout.stage, {0, 0, w, h});
  if (scene.pet_picture != Picture::None) {
    const int px = layout.WindowX(scene.pet.left), py = layout.WindowY(scene.pet.top);
    const PixelRect r = Intersection({px, py, pet.w, pet.h}, stage);
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) out.At(x, y) = pet.At(x - px, y - py);
    }
  }
  if (scene.ClockShown()) {
    FakeText::Draw(out, 0, 0, Intersection(layout.ToWindow(scene.clock), stage), scene,
                   layout.scale.PointsToPixels(scene.clock_font.points), layout.WindowX(scene.clock.left),
                   layout.WindowY(scene.clock.top));
  }
  return out;
}

// Carries out a plan's operations, checking as it goes what an executor
// relies on.
struct Executor {
  Executor(Pixels start, const Pixels& picture) : screen(std::move(start)), pet(picture) {}
  Pixels screen;
  const Pixels& pet;
  Pixels layer{0, 0};
  std::optional<Pixels> scratch;
  PixelRect compose;
  int redraws = 0;
  int composes = 0;

  Pixels& Target() { return scratch ? *scratch : screen; }
  int Ox() const { return scratch ? compose.x : 0; }
  int Oy() const { return scratch ? compose.y : 0; }

  void Run(const std::vector<PaintOp>& ops, const SaverScene& scene, const DeviceScale& scale) {
    const int pixels = scale.PointsToPixels(scene.clock_font.points);
    for (const PaintOp& op : ops) {
      Pixels& t = Target();
      const PixelRect& r = op.to;
      switch (op.kind) {
        case PaintOp::Kind::Fill:
        case PaintOp::Kind::CopyPicture:
        case PaintOp::Kind::CopyText: {
          ASSERT_EQ(Intersection(r, {Ox(), Oy(), t.w, t.h}), r) << "beyond its drawable";
          const Pixels* from = op.kind == PaintOp::Kind::CopyPicture ? &pet
                               : op.kind == PaintOp::Kind::CopyText  ? &layer
                                                                     : nullptr;
          if (from) {
            ASSERT_EQ(Intersection({op.from_x, op.from_y, r.w, r.h}, {0, 0, from->w, from->h}),
                      (PixelRect{op.from_x, op.from_y, r.w, r.h}))
                << "beyond its source";
          }
          for (int y = 0; y < r.h; ++y) {
            for (int x = 0; x < r.w; ++x) {
              t.At(r.x + x - Ox(), r.y + y - Oy()) = from ? from->At(op.from_x + x, op.from_y + y) : 0;
            }
          }
          break;
        }
        case PaintOp::Kind::RedrawText:
          ASSERT_FALSE(scratch);
          ++redraws;
          layer = Pixels(r.w, r.h);
          FakeText::Draw(layer, 0, 0, {0, 0, r.w, r.h}, scene, pixels, 1, 1);
          break;
        case PaintOp::Kind::BeginCompose:
          ASSERT_FALSE(scratch);
          ++composes;
          compose = r;
          scratch.emplace(r.w, r.h, kGarbage);  // the plan must draw every pixel of it
          break;
        case PaintOp::Kind::ComposeText:
          ASSERT_TRUE(scratch) << "text drawn straight to the screen";
          FakeText::Draw(t, Ox(), Oy(), r, scene, pixels, op.from_x, op.from_y);
          break;
        case PaintOp::Kind::EndCompose:
          ASSERT_TRUE(scratch);
          ASSERT_EQ(r, compose);
          for (int y = 0; y < r.h; ++y) {
            for (int x = 0; x < r.w; ++x) screen.At(r.x + x, r.y + y) = scratch->At(x, y);
          }
          scratch.reset();
          break;
      }
    }
    ASSERT_FALSE(scratch) << "a compose left open";
  }
};

LetterMeasure Measure() {
  return [](const std::string& text, const TextFont&, int pixels) { return FakeText::Letters(text, pixels); };
}

constexpr const char* kFamilies[] = {"Fake"};
constexpr TextFont kFont{kFamilies, 36.0f, true, true};

struct Step {
  // The pet's corner in twips; no place: no picture.
  std::optional<TwipPoint> pet;
  std::optional<TwipPoint> clock;  // its box's corner; none: not shown
  const char* text = "12";
  Rgb colour{255, 255, 0};
  std::optional<PixelRect> expose;  // after the step: garbage there, then exposed
};

struct Case {
  const char* what;
  int dpi;
  int window_w, window_h;
  PixelRect stage;
  std::vector<Step> steps;
  int redraws;    // of the text layer, over the whole run
  bool composes;  // whether the pet and the clock ever share pixels
};

SaverScene SceneOf(const Step& s, const DeviceScale& scale) {
  SaverScene scene;
  scene.clock_font = kFont;
  if (s.pet) {
    scene.pet_picture = Picture::Nups1;
    scene.pet = {s.pet->x, s.pet->y, scale.ToTwips(6 * static_cast<int>(scale.Factor())),
                 scale.ToTwips(6 * static_cast<int>(scale.Factor()))};
  }
  scene.clock_text = s.text;
  // The box: 24 x 8 pixels at 96 dpi, narrower than two letters' ink at
  // the scale: the text is clipped to it.
  scene.clock = {s.clock ? s.clock->x : 0, s.clock ? s.clock->y : 0, 360, 120};
  if (s.clock) scene.clock_colour = s.colour;
  return scene;
}

// The rectangles whose pixels changed, as the saver reports them: each
// element's old and new place where it changed.
std::vector<TwipRect> DamageOf(const SaverScene& before, const SaverScene& after) {
  std::vector<TwipRect> damage;
  const auto changed = [&damage](bool shown_before, const TwipRect& a, bool shown_after, const TwipRect& b) {
    if (shown_before) damage.push_back(a);
    if (shown_after) damage.push_back(b);
  };
  if (before.pet_picture != after.pet_picture || !(before.pet == after.pet)) {
    changed(before.pet_picture != Picture::None, before.pet, after.pet_picture != Picture::None, after.pet);
  }
  if (before.ClockShown() != after.ClockShown() || before.clock_text != after.clock_text ||
      before.clock_colour != after.clock_colour || !(before.clock == after.clock)) {
    changed(before.ClockShown(), before.clock, after.ClockShown(), after.clock);
  }
  return damage;
}

void ExpectLitCoversAllThatShows(const Pixels& screen, const std::vector<PixelRect>& lit, const std::string& where) {
  for (int y = 0; y < screen.h; ++y) {
    for (int x = 0; x < screen.w; ++x) {
      if (!screen.At(x, y)) continue;
      bool covered = false;
      for (const PixelRect& l : lit) covered = covered || Overlap(l, {x, y, 1, 1});
      ASSERT_TRUE(covered) << where << ": (" << x << ", " << y << ") shows but is not counted lit";
    }
  }
}

void ExpectSame(const Pixels& got, const Pixels& want, const std::string& where) {
  for (int y = 0; y < want.h; ++y) {
    for (int x = 0; x < want.w; ++x) {
      ASSERT_EQ(got.At(x, y), want.At(x, y)) << where << ": pixel (" << x << ", " << y << ")";
    }
  }
}

std::vector<Step> Walk(TwipPoint from, TwipPoint by, int steps, std::optional<TwipPoint> clock = {}) {
  std::vector<Step> out;
  for (int i = 0; i < steps; ++i) {
    Step s;
    s.pet = TwipPoint{from.x + by.x * i, from.y + by.y * i};
    s.clock = clock;
    out.push_back(s);
  }
  return out;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // 15 twips a pixel: a stage of 40 x 30 pixels is 600 x 450 twips.
  cases.push_back({"pet walking", 96, 40, 30, {0, 0, 40, 30}, Walk({500, 0}, {-50, 20}, 12), 0, false});
  {
    // Under the fixed clock, the pet's ink beneath its letters, and away.
    // clang-format off
    Case c{"pet under the fixed clock", 96, 40, 30, {0, 0, 40, 30}, Walk({0, 60}, {50, 20}, 12, TwipPoint{150, 120}),
           1, true};
    // clang-format on
    cases.push_back(c);
  }
  {
    // Over the clock's box, beside its letters: the pet's ink never under
    // them, so each keeps to its own copy.
    // clang-format off
    Case c{"pet over the fixed clock's box, beside its letters", 96, 40, 30, {0, 0, 40, 30},
           Walk({240, 400}, {0, -45}, 10, TwipPoint{0, 150}), 1, false};
    // clang-format on
    for (Step& s : c.steps) s.text = "1";  // letters to x = 15, the box to 23, the pet's ink from 17
    cases.push_back(c);
  }
  {
    Case c{"scrolling clock entering and leaving", 96, 40, 30, {0, 0, 40, 30}, {}, 2, false};
    for (float left = 600; left > -400; left -= 60) {
      Step s;
      s.clock = TwipPoint{left, 200};
      s.text = left > 100 ? "12" : "13";  // a new second on the way
      c.steps.push_back(s);
    }
    cases.push_back(c);
  }
  {
    Case c{"colour change", 96, 40, 30, {0, 0, 40, 30}, Walk({500, 0}, {-50, 20}, 6, TwipPoint{30, 300}), 2, false};
    for (std::size_t i = 3; i < c.steps.size(); ++i) c.steps[i].colour = {0, 255, 255};
    cases.push_back(c);
  }
  {
    Case c{"exposures", 96, 40, 30, {0, 0, 40, 30}, Walk({100, 100}, {40, 10}, 8, TwipPoint{150, 120}), 1, true};
    c.steps[2].expose = PixelRect{5, 5, 20, 12};    // over the pet and the clock
    c.steps[5].expose = PixelRect{0, 0, 40, 30};    // all of it
    c.steps[6].expose = PixelRect{30, 20, 30, 30};  // reaching past the window
    cases.push_back(c);
  }
  {
    // The primary on the right; the pet and the clock leave the stage over
    // its left edge, where the other monitor must stay black.
    Case c{"two monitors", 96, 70, 30, {30, 0, 40, 30}, Walk({100, 200}, {-40, 0}, 8, TwipPoint{-100, 20}), 1, false};
    c.steps[4].expose = PixelRect{0, 0, 70, 30};
    cases.push_back(c);
  }
  {
    // 7.5 twips a pixel: twice the pixels for the same twips.
    Case c{"200 %", 192, 80, 60, {0, 0, 80, 60}, Walk({0, 60}, {50, 20}, 12, TwipPoint{150, 120}), 1, true};
    cases.push_back(c);
  }
  return cases;
}

TEST(PaintPlan, EveryStepShowsTheSceneDrawnWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    SaverLayout layout;
    layout.scale = DeviceScale(c.dpi);
    layout.window = {0, 0, c.window_w, c.window_h};
    layout.stage = c.stage;
    const PixelRect drawable{0, 0, c.window_w, c.window_h};
    const int f = static_cast<int>(layout.scale.Factor());
    const Pixels pet = PetPicture(f);
    const PixelRect pet_ink{f, f, 4 * f, 4 * f};
    PaintPlan plan(Measure());
    Executor run(Pixels(c.window_w, c.window_h, kGarbage), pet);
    SaverScene shown;  // as the window was made: nothing
    // The first paint: everything exposed.
    run.Run(plan.Exposed({shown, layout, drawable, 0, 0, {}}, drawable), shown, layout.scale);
    ExpectSame(run.screen, Pixels(c.window_w, c.window_h), "first paint");
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const std::string where = "step " + std::to_string(i);
      const SaverScene scene = SceneOf(c.steps[i], layout.scale);
      const bool has_pet = scene.pet_picture != Picture::None;
      const PaintScene s{scene, layout, drawable, has_pet ? pet.w : 0, has_pet ? pet.h : 0, pet_ink};
      const std::vector<TwipRect> damage = DamageOf(shown, scene);
      const std::vector<PaintOp>& ops = plan.Damage(s, damage);
      // A step draws within its damage alone; what it composes is no
      // larger than the pet and the clock together.
      for (const PaintOp& op : ops) {
        if (op.kind == PaintOp::Kind::RedrawText) continue;
        bool within = false;
        for (const TwipRect& d : damage) within = within || Intersection(op.to, layout.ToWindow(d)) == op.to;
        EXPECT_TRUE(within) << where << ": an operation beyond the damage";
        if (op.kind == PaintOp::Kind::BeginCompose) {
          const PixelRect both = Bounds({layout.WindowX(scene.pet.left), layout.WindowY(scene.pet.top), pet.w, pet.h},
                                        layout.ToWindow(scene.clock));
          EXPECT_EQ(Intersection(op.to, both), op.to) << where << ": composed beyond the pet and the clock";
        }
      }
      run.Run(ops, scene, layout.scale);
      // Then a window above went: what it covered shows anything until exposed.
      if (const auto& e = c.steps[i].expose) {
        const PixelRect g = Intersection(*e, drawable);
        for (int y = g.y; y < g.y + g.h; ++y) {
          for (int x = g.x; x < g.x + g.w; ++x) run.screen.At(x, y) = kGarbage;
        }
        run.Run(plan.Exposed(s, *e), scene, layout.scale);
      }
      if (testing::Test::HasFatalFailure()) return;
      ExpectSame(run.screen, Reference(scene, layout, pet, c.window_w, c.window_h), where);
      ExpectLitCoversAllThatShows(run.screen, plan.Lit(), where);
      if (testing::Test::HasFatalFailure()) return;
      shown = scene;
    }
    EXPECT_EQ(run.redraws, c.redraws) << "text layer redrawn";
    EXPECT_EQ(run.composes > 0, c.composes) << "composed";
  }
}

// Exposures that each light a strip of the pet: the ninth rectangle kept
// makes one covering them all, and the next step still leaves nothing
// behind.
TEST(PaintPlan, LitRectanglesMergeOnceMoreThanTheMostAreKept) {
  SaverLayout layout;
  layout.window = layout.stage = {0, 0, 40, 30};
  const PixelRect drawable = layout.window;
  const Pixels pet = PetPicture(1);
  const PixelRect pet_ink{1, 1, 4, 4};
  PaintPlan plan(Measure());
  Executor run(Pixels(40, 30, kGarbage), pet);
  Step at;
  at.pet = TwipPoint{150, 150};  // pixel (10, 10): its ink rows 11 to 14
  const SaverScene scene = SceneOf(at, layout.scale);
  const PaintScene s{scene, layout, drawable, pet.w, pet.h, pet_ink};
  run.Run(plan.Exposed(s, drawable), scene, layout.scale);
  ASSERT_EQ(plan.Lit(), (std::vector<PixelRect>{{11, 11, 4, 4}}));
  // Strips one pixel high, each lighting one row (or column) of the ink.
  const PixelRect strips[] = {{0, 11, 40, 1}, {0, 12, 40, 1}, {0, 13, 40, 1}, {0, 14, 40, 1},
                              {11, 0, 1, 30}, {12, 0, 1, 30}, {13, 0, 1, 30}, {14, 0, 1, 30}};
  for (std::size_t i = 0; i < std::size(strips); ++i) {
    run.Run(plan.Exposed(s, strips[i]), scene, layout.scale);
    if (i + 1 < std::size(strips)) {
      EXPECT_EQ(plan.Lit().size(), i + 2) << "strip " << i;
    }
  }
  // Nine would be kept: one covering them all instead.
  EXPECT_EQ(plan.Lit(), (std::vector<PixelRect>{{11, 11, 4, 4}}));

  // And again where the rectangles do not nest: two pets' worth of place.
  Step away = at;
  away.pet = TwipPoint{450, 300};  // pixel (30, 20)
  const SaverScene moved = SceneOf(away, layout.scale);
  const PaintScene m{moved, layout, drawable, pet.w, pet.h, pet_ink};
  for (int i = 0; i < 8; ++i) run.Run(plan.Exposed(m, {0, 21 + i % 4, 40, 1}), moved, layout.scale);
  ASSERT_EQ(plan.Lit().size(), 1u);
  EXPECT_EQ(plan.Lit()[0], (PixelRect{11, 11, 24, 14}));
  // The pet walks back: the old place is blackened from the merged rectangle.
  const std::vector<TwipRect> damage = DamageOf(moved, scene);
  run.Run(plan.Damage(s, damage), scene, layout.scale);
  ExpectSame(run.screen, Reference(scene, layout, pet, 40, 30), "after the merge");
}

TEST(PaintPlan, ClockInkHasAPixelToSpareAllRound) {
  const struct {
    int dpi;
    PixelRect letters;
    TwipRect ink;
  } cases[] = {
      {96, {2, 3, 10, 20}, {15, 30, 180, 330}},
      {192, {2, 3, 10, 20}, {7.5f, 15, 90, 165}},
      {96, {0, 0, 0, 5}, {}},  // no letters
  };
  for (const auto& c : cases) EXPECT_EQ(ClockInk(c.letters, DeviceScale(c.dpi)), c.ink) << c.dpi;
}

}  // namespace
}  // namespace nupika

namespace nupika {
namespace {

TEST(PaintPlan, RectanglesPastTheMostBecomeTheOneCoveringThemAll) {
  struct Case {
    const char* what;
    int count;  // rectangles added, the i-th at x = 10 i
    std::vector<PixelRect> kept;
  };
  const auto row = [](int n) {
    std::vector<PixelRect> rects;
    for (int i = 0; i < n; ++i) rects.push_back({10 * i, i, 4, 3});
    return rects;
  };
  const Case cases[] = {
      {"one", 1, row(1)},
      {"the most kept as they are", static_cast<int>(kMostRects), row(static_cast<int>(kMostRects))},
      {"one more: all in one", static_cast<int>(kMostRects) + 1, {{0, 0, 84, 11}}},
      {"and on from that one", static_cast<int>(kMostRects) + 3, {{0, 0, 84, 11}, {90, 9, 4, 3}, {100, 10, 4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PixelRect> rects;
    for (const PixelRect& r : row(c.count)) AddWithinMost(rects, r);
    AddWithinMost(rects, {});  // an empty one adds nothing
    EXPECT_EQ(rects, c.kept);
  }
}

}  // namespace
}  // namespace nupika
