#pragma once

// Before the X headers, whose macro None would clash with Picture::None.
#include "forms.h"
#include "screen_layout.h"
#include "timer_schedule.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <string>
#include <vector>

namespace nupika::fltk {

// The full-screen saver window: draws the form's scene and forwards its
// events. It covers every monitor; the scene plays on the layout's stage.
// Input belongs to it while it runs: it grabs keyboard and pointer.
class SaverWindow final : public Fl_Window {
 public:
  // `layout` is the runtime's, which this window keeps up to date.
  SaverWindow(SaverForm& form, SaverLayout& layout, bool cursor_visible);
  ~SaverWindow() override;

  // Load, show, grab input, then deliver events until the program ends.
  void Run();

  // Every key ends the saver, so it composes no text. FLTK opens an input
  // method with the display regardless, and parsing the locale's compose
  // table there costs start-up time and half a megabyte: before the
  // display opens, give it an empty one.
  static void SkipComposeTable();
  // The pointer's display counter crossed zero.
  static void CursorChanged(bool visible);
  // Lets go of keyboard and pointer; part of every way out.
  static void ReleaseInput();

 private:
  int handle(int event) override;
  void draw() override;

  void ApplyCursor();
  // The monitors changed: cover them anew and draw everything again.
  static int OnScreensChanged(int event);
  void GrabInput();
  // Sets the one FLTK timeout to the schedule's next wakeup.
  void PlanWake();
  static void OnWake(void* data);
  // Redraws what the last event changed, each rectangle on its own.
  void Repaint();
  void Paint(PixelRect r);
  // Draws the window's area `r` at the current surface's origin.
  void DrawScene(const PixelRect& r);
  void DrawClockText(int x, int y);
  void UpdateClockCache();
  bool ClockCacheCurrent() const;

  SaverForm& form_;
  SaverLayout& layout_;
  bool cursor_visible_;
  TimerSchedule schedule_;
  Fl_Offscreen buffer_ = 0;
  int buffer_w_ = 0;
  int buffer_h_ = 0;
  Fl_Font clock_font_ = -1;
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

  static SaverWindow* current_;
};

}  // namespace nupika::fltk
