/*
 * Works out where the saver's windows lie and at what scale. LayoutSaver covers the monitors that
 * have an area with one window and restates their places relative to its corner; BlackXScreens and
 * BlackScreenWindowX deal with the screens besides the scene's; XftDpi reads a scale from resource
 * text. None of them keeps state.
 */
#include "screen_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nupika {

SaverLayout LayoutSaver(const std::vector<Monitor>& monitors) {
  std::vector<Monitor> shown;
  for (const Monitor& m : monitors) {
    if (!m.bounds.Empty()) shown.push_back(m);
  }
  SaverLayout layout;
  if (shown.empty()) return layout;
  const auto primary = std::find_if(shown.begin(), shown.end(), [](const Monitor& m) { return m.primary; });
  // Empty monitors are already gone, so a primary without area loses the stage to the first one
  // left.
  const Monitor& stage = primary != shown.end() ? *primary : shown.front();

  int x0 = stage.bounds.x, y0 = stage.bounds.y;
  int x1 = stage.bounds.x + stage.bounds.w, y1 = stage.bounds.y + stage.bounds.h;
  for (const Monitor& m : shown) {
    x0 = std::min(x0, m.bounds.x);
    y0 = std::min(y0, m.bounds.y);
    x1 = std::max(x1, m.bounds.x + m.bounds.w);
    y1 = std::max(y1, m.bounds.y + m.bounds.h);
  }
  layout.window = {x0, y0, x1 - x0, y1 - y0};
  // Desktop positions may be negative: a monitor at x -1920 beside a stage at 0 puts the window at
  // -1920 and the stage at 1920 within it.
  auto in_window = [&](const PixelRect& r) { return PixelRect{r.x - x0, r.y - y0, r.w, r.h}; };
  layout.stage = in_window(stage.bounds);
  for (const Monitor& m : shown) layout.screens.push_back(in_window(m.bounds));
  layout.scale = DeviceScale(stage.dpi);
  return layout;
}

std::vector<int> BlackXScreens(int count, int scene) {
  std::vector<int> black;
  for (int screen = 0; screen < count; ++screen) {
    if (screen != scene) black.push_back(screen);
  }
  return black;
}

int BlackScreenWindowX(const SaverLayout& layout, const std::vector<int>& widths, std::size_t index, int x) {
  // The black screens follow one another to the right of the saver's window: 1920 wide, with
  // widths 1280 and 1024, index 1 and x 10 give 3210.
  int left = layout.window.w;
  for (std::size_t i = 0; i < index && i < widths.size(); ++i) left += widths[i];
  return left + x;
}

int XftDpi(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  int dpi = DeviceScale::kStandardDpi;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    if (!line.starts_with(kName)) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double value = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The last setting of a name is the one that holds, as in the database.
    // A positive number is a scale asked for, however far off: it comes to
    // the nearest one taken.
    if (error == std::errc() && value > 0 && std::isfinite(value)) {
      // Clamped before rounding, so a huge value cannot overflow the int.
      dpi =
          static_cast<int>(std::lround(std::clamp(value, double{DeviceScale::kMinDpi}, double{DeviceScale::kMaxDpi})));
    } else {
      dpi = DeviceScale::kStandardDpi;
    }
    (void)rest;
  }
  return dpi;
}

}  // namespace nupika
