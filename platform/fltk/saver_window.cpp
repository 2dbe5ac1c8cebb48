#include "saver_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "fonts.h"
#include "picture_cache.h"

namespace nupika::fltk {

SaverWindow* SaverWindow::current_ = nullptr;

namespace {

// Every key ends the saver, so it composes no text. FLTK opens an input
// method with the display regardless, and parsing the locale's compose
// table there was most of the start-up time: give it an empty one.
void SkipComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 1); }

PixelRect PrimaryScreen() {
  PixelRect s;
  Fl::screen_xywh(s.x, s.y, s.w, s.h, 0);
  return s;
}

constexpr int kClockFontPixels = 48;  // 36 point at 96 dpi

TimerSchedule::Ms Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SaverWindow::SaverWindow(SaverForm& form, bool cursor_visible)
    : Fl_Window(0, 0, 1, 1), form_(form), cursor_visible_(cursor_visible) {
  end();
  SkipComposeTable();
  const PixelRect screen = PrimaryScreen();
  resize(screen.x, screen.y, screen.w, screen.h);
  // Override-redirect: no frame, no taskbar entry, above every managed window.
  set_override();
  color(FL_BLACK);
  box(FL_NO_BOX);
  callback([](Fl_Widget*, void*) {});  // never closed but by ending the program
  current_ = this;
}

SaverWindow::~SaverWindow() {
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
  show();
  // Copies need no exposure events back: nothing ever covers this window.
  make_current();
  XSetGraphicsExposures(fl_display, fl_gc, False);
  ApplyCursor();
  GrabInput();
  Fl::run();
}

void SaverWindow::CursorChanged(bool visible) {
  if (!current_) return;
  current_->cursor_visible_ = visible;
  current_->ApplyCursor();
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
  const std::optional<TimerSchedule::Ms> wake = schedule_.NextWake();
  if (!wake) return;
  planned_wake_ = *wake;
  Fl::add_timeout(std::max(0.0, *wake - Now()) / 1000.0, OnWake, this);
}

void SaverWindow::OnWake(void* data) {
  auto& window = *static_cast<SaverWindow*>(data);
  // FLTK keeps time by another clock: when it calls, the planned moment has come.
  const TimerSchedule::Ms now = std::max(Now(), window.planned_wake_);
  while (Timer* timer = window.schedule_.TakeDue(now)) window.form_.TimerTick(*timer);
  window.Repaint();
  window.PlanWake();
}

int SaverWindow::handle(int event) {
  const float x = Fl::event_x() * kTwipsPerPixel;
  const float y = Fl::event_y() * kTwipsPerPixel;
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

void SaverWindow::draw() { DrawScene({0, 0, w(), h()}); }

void SaverWindow::Repaint() {
  for (const TwipRect& r : form_.TakeDamage()) Paint(ToPixels(r));
}

void SaverWindow::Paint(PixelRect r) {
  const int x1 = std::min(r.x + r.w, w());
  const int y1 = std::min(r.y + r.h, h());
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  r.w = x1 - r.x;
  r.h = y1 - r.y;
  if (!shown() || r.w <= 0 || r.h <= 0) return;
  make_current();
  UpdateClockCache();
  if (!buffer_ || r.w > buffer_w_ || r.h > buffer_h_) {
    if (buffer_) fl_delete_offscreen(buffer_);
    buffer_w_ = std::max(r.w, buffer_w_);
    buffer_h_ = std::max(r.h, buffer_h_);
    buffer_ = fl_create_offscreen(buffer_w_, buffer_h_);
  }
  // Drawn off screen and copied in one piece, so nothing flickers.
  fl_begin_offscreen(buffer_);
  DrawScene(r);
  fl_end_offscreen();
  fl_copy_offscreen(r.x, r.y, r.w, r.h, buffer_, 0, 0);
}

void SaverWindow::DrawClockText(int x, int y) {
  // Looked up on first use: asking fontconfig costs start-up time that a
  // saver without the clock need not pay.
  if (clock_font_ < 0) clock_font_ = FontFor({"Times New Roman", "Liberation Serif"}, 'P');
  const SaverScene& scene = form_.Scene();
  fl_font(clock_font_, kClockFontPixels);
  fl_color(scene.clock_colour->r, scene.clock_colour->g, scene.clock_colour->b);
  fl_draw(scene.clock_text.c_str(), x, y + fl_height() - fl_descent());
}

void SaverWindow::UpdateClockCache() {
  const SaverScene& scene = form_.Scene();
  if (!scene.clock_colour) return;
  const PixelRect c = ToPixels(scene.clock);
  if (clock_cache_.pixmap && clock_cache_.text == scene.clock_text && clock_cache_.colour == *scene.clock_colour &&
      clock_cache_.w == c.w + 2 && clock_cache_.h == c.h + 2) {
    return;
  }
  if (!clock_cache_.pixmap || clock_cache_.w != c.w + 2 || clock_cache_.h != c.h + 2) {
    if (clock_cache_.pixmap) fl_delete_offscreen(clock_cache_.pixmap);
    clock_cache_.w = c.w + 2;
    clock_cache_.h = c.h + 2;
    clock_cache_.pixmap = fl_create_offscreen(clock_cache_.w, clock_cache_.h);
  }
  clock_cache_.text = scene.clock_text;
  clock_cache_.colour = *scene.clock_colour;
  fl_begin_offscreen(clock_cache_.pixmap);
  fl_rectf(0, 0, clock_cache_.w, clock_cache_.h, FL_BLACK);
  DrawClockText(1, 1);  // a pixel of margin: the text's origin rounds apart from its box
  fl_end_offscreen();
}

void SaverWindow::DrawScene(const PixelRect& r) {
  fl_rectf(0, 0, r.w, r.h, FL_BLACK);
  const SaverScene& scene = form_.Scene();
  const Fl_RGB_Image* image = PictureImage(scene.pet_picture);
  if (image) {
    const_cast<Fl_RGB_Image*>(image)->draw(ToPixels(scene.pet.left) - r.x, ToPixels(scene.pet.top) - r.y);
  }
  if (!scene.clock_colour || scene.clock_text.empty()) return;
  const PixelRect c = ToPixels(scene.clock);
  const int tx = ToPixels(scene.clock.left), ty = ToPixels(scene.clock.top);
  const PixelRect pet = ToPixels(scene.pet);
  const bool over_pet = image && pet.x < c.x + c.w && c.x < pet.x + pet.w && pet.y < c.y + c.h && c.y < pet.y + pet.h;
  if (!over_pet && clock_cache_.pixmap && clock_cache_.text == scene.clock_text &&
      clock_cache_.colour == *scene.clock_colour) {
    // Text on black is what transparent text over the bare window looks like.
    fl_copy_offscreen(c.x - r.x, c.y - r.y, c.w, c.h, clock_cache_.pixmap, 1 - (tx - c.x), 1 - (ty - c.y));
    return;
  }
  fl_push_clip(c.x - r.x, c.y - r.y, c.w, c.h);
  DrawClockText(tx - r.x, ty - r.y);
  fl_pop_clip();
}

}  // namespace nupika::fltk
