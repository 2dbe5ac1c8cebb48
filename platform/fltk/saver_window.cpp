#include "saver_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "fonts.h"
#include "picture_cache.h"
#include "screens.h"

namespace nupika::fltk {

SaverWindow* SaverWindow::current_ = nullptr;

namespace {

constexpr float kClockFontPoints = 36;

TimerSchedule::Ms Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SaverWindow::SaverWindow(SaverForm& form, SaverLayout& layout, bool cursor_visible)
    : Fl_Window(0, 0, 1, 1), form_(form), layout_(layout), cursor_visible_(cursor_visible) {
  end();
  resize(layout_.window.x, layout_.window.y, layout_.window.w, layout_.window.h);
  // Override-redirect: no frame, no taskbar entry, above every managed window.
  set_override();
  color(FL_BLACK);
  box(FL_NO_BOX);
  callback([](Fl_Widget*, void*) {});  // never closed but by ending the program
  current_ = this;
}

SaverWindow::~SaverWindow() {
  Fl::remove_handler(OnScreensChanged);
  if (buffer_) fl_delete_offscreen(buffer_);
  if (clock_cache_.pixmap) fl_delete_offscreen(clock_cache_.pixmap);
  if (current_ == this) current_ = nullptr;
}

void SaverWindow::Run() {
  form_.Load();
  for (Timer* timer : form_.Timers()) {
    timer->Watch([this, timer] {
      schedule_.Restart(*timer, Now());
      PlanWake();
    });
    schedule_.Restart(*timer, Now());
  }
  PlanWake();
  Fl::add_handler(OnScreensChanged);
  show();
  // FLTK shows a new window within one monitor; this one spans them all.
  const PixelRect& r = layout_.window;
  XMoveResizeWindow(fl_display, fl_xid(this), r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  // Copies need no exposure events back: nothing ever covers this window.
  make_current();
  XSetGraphicsExposures(fl_display, fl_gc, False);
  ApplyCursor();
  GrabInput();
  Fl::run();
}

void SaverWindow::SkipComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 1); }

void SaverWindow::CursorChanged(bool visible) {
  if (!current_) return;
  current_->cursor_visible_ = visible;
  current_->ApplyCursor();
}

int SaverWindow::OnScreensChanged(int event) {
  if (event != FL_SCREEN_CONFIGURATION_CHANGED || !current_) return 0;
  SaverWindow& window = *current_;
  // The rules read the new stage at their next step; until then the scene
  // stands where it stood, now drawn on the new stage.
  window.layout_ = ReadSaverLayout();
  const PixelRect& r = window.layout_.window;
  window.resize(r.x, r.y, r.w, r.h);
  window.redraw();
  return 0;  // others may want to know too
}

void SaverWindow::ApplyCursor() {
  if (shown()) cursor(cursor_visible_ ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
}

void SaverWindow::ReleaseInput() {
  if (!fl_display) return;
  XUngrabKeyboard(fl_display, CurrentTime);
  XUngrabPointer(fl_display, CurrentTime);
  XSync(fl_display, False);
}

void SaverWindow::GrabInput() {
  // The window must be viewable before it can take the grabs; a window
  // manager may take a moment to map it, and another client may hold a
  // grab briefly, so keep trying for a while as screen savers do.
  bool keyboard = false, pointer = false;
  for (int attempt = 0; attempt < 100 && !(keyboard && pointer); ++attempt) {
    Fl::wait(0.02);
    const Window xid = fl_xid(this);
    if (!xid) continue;
    if (!keyboard) {
      keyboard = XGrabKeyboard(fl_display, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    if (!pointer) {
      pointer = XGrabPointer(fl_display, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
  }
  if (const Window xid = fl_xid(this)) XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  Fl::focus(this);
}

void SaverWindow::PlanWake() {
  Fl::remove_timeout(OnWake, this);
  const std::optional<TimerSchedule::Ms> wake = schedule_.PlanWake();
  if (!wake) return;
  Fl::add_timeout(std::max(0.0, *wake - Now()) / 1000.0, OnWake, this);
}

void SaverWindow::OnWake(void* data) {
  auto& window = *static_cast<SaverWindow*>(data);
  window.schedule_.RunDue(Now(), [&window](Timer& timer) { window.form_.TimerTick(timer); });
  window.Repaint();
  window.PlanWake();
}

int SaverWindow::handle(int event) {
  const float x = layout_.StageX(Fl::event_x());
  const float y = layout_.StageY(Fl::event_y());
  switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      form_.KeyDown();
      break;
    case FL_PUSH:
      form_.MouseDown(x, y);
      break;
    case FL_RELEASE:
      form_.MouseUp(x, y);
      break;
    case FL_MOVE:
    case FL_DRAG:
      form_.MouseMove(x, y);
      break;
    case FL_ENTER:
    case FL_LEAVE:
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;
    default:
      return Fl_Window::handle(event);
  }
  Repaint();
  return 1;
}

void SaverWindow::Repaint() {
  const std::vector<TwipRect> damage = form_.TakeDamage();
  if (damage.empty() || !shown()) return;
  make_current();
  UpdateClockCache();
  for (const TwipRect& r : damage) Paint(layout_.ToWindow(r));
}

namespace {

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Blackens `r` around `keep`, a part of it that is about to be drawn over.
void FillAround(const PixelRect& r, const PixelRect& keep) {
  fl_color(FL_BLACK);
  if (keep.w <= 0 || keep.h <= 0) {
    fl_rectf(r.x, r.y, r.w, r.h);
    return;
  }
  const PixelRect bands[] = {
      {r.x, r.y, r.w, keep.y - r.y},
      {r.x, keep.y + keep.h, r.w, r.y + r.h - keep.y - keep.h},
      {r.x, keep.y, keep.x - r.x, keep.h},
      {keep.x + keep.w, keep.y, r.x + r.w - keep.x - keep.w, keep.h},
  };
  for (const PixelRect& b : bands) {
    if (b.w > 0 && b.h > 0) fl_rectf(b.x, b.y, b.w, b.h);
  }
}

}  // namespace

void SaverWindow::draw() {
  // Every monitor black, the scene on the stage alone.
  const PixelRect& stage = layout_.stage;
  FillAround({0, 0, w(), h()}, stage);
  fl_push_clip(stage.x, stage.y, stage.w, stage.h);
  DrawScene({0, 0, w(), h()});
  fl_pop_clip();
}

void SaverWindow::Paint(PixelRect r) {
  // The scene never reaches past the stage onto another monitor.
  r = Intersection(Intersection(r, layout_.stage), {0, 0, w(), h()});
  if (r.w <= 0 || r.h <= 0) return;
  const SaverScene& scene = form_.Scene();
  const ServerPicture* image = PictureFor(scene.pet_picture, layout_.scale);
  const PixelRect pet =
      image ? PixelRect{layout_.WindowX(scene.pet.left), layout_.WindowY(scene.pet.top), image->w, image->h}
            : PixelRect{};
  const bool clock_shown = scene.clock_colour && !scene.clock_text.empty();
  const PixelRect clock = clock_shown ? layout_.ToWindow(scene.clock) : PixelRect{};
  const bool pet_here = image && Overlap(pet, r);
  const bool clock_here = clock_shown && Overlap(clock, r);
  // Where only one of them shows, its lit part is copied straight to the
  // screen and the rest blackened around it: no pixel is drawn twice, so
  // nothing flickers, and the display server copies (its dearest work) as
  // little as it can.
  if (!pet_here && !clock_here) {
    FillAround(r, {});
    return;
  }
  if (pet_here && !clock_here) {
    const PixelRect& ink = image->ink;
    const PixelRect keep = Intersection(Intersection(pet, r), {pet.x + ink.x, pet.y + ink.y, ink.w, ink.h});
    FillAround(r, keep);
    if (keep.w > 0 && keep.h > 0) {
      fl_copy_offscreen(keep.x, keep.y, keep.w, keep.h, image->pixmap, keep.x - pet.x, keep.y - pet.y);
    }
    return;
  }
  if (clock_here && !pet_here && ClockCacheCurrent()) {
    // The cache's corner stands a pixel up and left of the text's origin.
    const int cx = layout_.WindowX(scene.clock.left) - 1, cy = layout_.WindowY(scene.clock.top) - 1;
    const PixelRect& ink = clock_cache_.ink;
    const PixelRect keep = Intersection(Intersection(clock, r), {cx + ink.x, cy + ink.y, ink.w, ink.h});
    FillAround(r, keep);
    if (keep.w > 0 && keep.h > 0) {
      fl_copy_offscreen(keep.x, keep.y, keep.w, keep.h, clock_cache_.pixmap, keep.x - cx, keep.y - cy);
    }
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
}

bool SaverWindow::ClockCacheCurrent() const {
  const SaverScene& scene = form_.Scene();
  return clock_cache_.pixmap && scene.clock_colour && clock_cache_.text == scene.clock_text &&
         clock_cache_.colour == *scene.clock_colour;
}

void SaverWindow::DrawClockText(int x, int y) {
  // Looked up on first use: asking fontconfig costs start-up time that a
  // saver without the clock need not pay.
  if (clock_font_ < 0) clock_font_ = FontFor({"Times New Roman", "Liberation Serif"}, 'P');
  const SaverScene& scene = form_.Scene();
  fl_font(clock_font_, layout_.scale.PointsToPixels(kClockFontPoints));
  fl_color(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b);
  fl_draw(scene.clock_text.c_str(), x, y + fl_height() - fl_descent());
}

void SaverWindow::UpdateClockCache() {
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
  int dx = 0, dy = 0, iw = 0, ih = 0;
  fl_text_extents(scene.clock_text.c_str(), dx, dy, iw, ih);
  const int baseline = 1 + fl_height() - fl_descent();
  clock_cache_.ink = Intersection({dx, baseline + dy - 1, iw + 3, ih + 2}, {0, 0, clock_cache_.w, clock_cache_.h});
  fl_end_offscreen();
}

void SaverWindow::DrawScene(const PixelRect& r) {
  fl_rectf(0, 0, r.w, r.h, FL_BLACK);
  const SaverScene& scene = form_.Scene();
  const ServerPicture* image = PictureFor(scene.pet_picture, layout_.scale);
  if (image) {
    fl_copy_offscreen(layout_.WindowX(scene.pet.left) - r.x, layout_.WindowY(scene.pet.top) - r.y, image->w, image->h,
                      image->pixmap, 0, 0);
  }
  if (!scene.clock_colour || scene.clock_text.empty()) return;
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
