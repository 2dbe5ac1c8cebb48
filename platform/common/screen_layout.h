// Where the saver's window goes when the desktop has several monitors.
//
// One window covers every monitor: each goes black, the pointer is hidden
// and input is taken over all of them at once, and a black screen costs
// nothing after the window's first fill. The stage of the rules (the
// pet's and the clock's world, StageMetrics) is the primary monitor alone,
// at the primary monitor's scale; the other monitors stay plain black.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "device_scale.h"
#include "forms.h"

namespace nupika {

// One monitor as the system reports it: its place on the desktop in device
// pixels (left of or above the primary is negative) and its dpi.
struct Monitor {
  PixelRect bounds;
  bool primary = false;
  int dpi = DeviceScale::kStandardDpi;
};

struct SaverLayout {
  // The window, in desktop pixels: the bounding box of every monitor.
  PixelRect window;
  // The primary monitor, in window pixels: where the twips' origin lies.
  PixelRect stage;
  // Every monitor, in window pixels, the stage among them.
  std::vector<PixelRect> screens;
  // The primary monitor's: the scale the stage is drawn at.
  DeviceScale scale;

  // The stage in twips: what StageMetrics answers.
  TwipSize StageTwips() const { return scale.ToTwips(stage.w, stage.h); }
  // A stage position in twips to window pixels (nearest pixel).
  int WindowX(float twips) const { return stage.x + scale.ToPixels(twips); }
  int WindowY(float twips) const { return stage.y + scale.ToPixels(twips); }
  // A stage rectangle in twips to the window pixels covering it.
  PixelRect ToWindow(const TwipRect& r) const {
    PixelRect p = scale.ToPixels(r);
    p.x += stage.x;
    p.y += stage.y;
    return p;
  }
  // A pointer position in window pixels to stage twips; off the stage (on
  // another monitor) it lies outside 0..W, 0..H.
  float StageX(int window_x) const { return scale.ToTwips(window_x - stage.x); }
  float StageY(int window_y) const { return scale.ToTwips(window_y - stage.y); }

  friend bool operator==(const SaverLayout&, const SaverLayout&) = default;
};

// The window and stage for these monitors. The primary is the one marked
// so, else the first. Monitors with no area are left out; with none left,
// the layout is empty (a backend then takes the whole screen as one).
SaverLayout LayoutSaver(const std::vector<Monitor>& monitors);

// A daemon's window, `w` x `h` pixels, as the layout drawn in: the stage is
// the window whole, its one screen, at `scale`.
inline SaverLayout HostedLayout(int w, int h, const DeviceScale& scale) {
  SaverLayout layout;
  layout.window = layout.stage = {0, 0, w, h};
  layout.screens = {layout.stage};
  layout.scale = scale;
  return layout;
}

// A display of several X screens (each with a root window and coordinates
// of its own, as `Xvfb -screen 0 ... -screen 1 ...` makes) is covered
// screen by screen. The scene plays on the screen the display's name gives
// (":0" is screen 0, the first; ":0.1" screen 1), in the layout above; every
// other screen gets a plain black window, the pointer hidden there too, and
// input there goes to the same exit rules.

// The screens that stay black, in order: all of `count` but `scene`.
std::vector<int> BlackXScreens(int count, int scene);

// A pointer at x on the `index`th black screen, in that screen's pixels, as
// a window x of the scene's window (y stays as it is): right of the window,
// each black screen after the one before, so that it lies off the stage (on
// no pet and no clock: a click ends the saver) and a move there counts as a
// move. `widths`: the black screens' widths, in the order above.
int BlackScreenWindowX(const SaverLayout& layout, const std::vector<int>& widths, std::size_t index, int x);

// The dpi an X resource database text gives as "Xft.dpi" (as xrdb loads it,
// one "name:\tvalue" per line), rounded to a whole number and brought into
// DeviceScale::kMinDpi..kMaxDpi; 96 when it is not set or not a positive
// number.
int XftDpi(std::string_view resources);

}  // namespace nupika
