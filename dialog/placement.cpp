/*
 * Decides whether a window is visible enough where it stands, and otherwise tries each screen and
 * takes the place that moves it least.
 */
#include "placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nupika {
namespace {

// The nearest position of `extent` at `at` that lies within [from, from + room].
float Clamp(float at, float extent, float from, float room) {
  // Without this, std::clamp would get an upper limit below its lower one, which is undefined.
  if (extent >= room) return from;
  return std::clamp(at, from, from + room - extent);
}

}  // namespace

TwipPoint VisiblePlace(const TwipRect& window, const std::vector<TwipRect>& screens) {
  const TwipPoint here{window.left, window.top};
  const double area = static_cast<double>(window.width) * window.height;
  double seen = 0;  // screens do not overlap one another
  for (const TwipRect& s : screens) seen += SharedArea(window, s);
  // Exactly half is enough. A window without area never passes and is fitted to a screen.
  if (area > 0 && seen * 2 >= area) return here;
  TwipPoint best = here;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const TwipRect& s : screens) {
    if (s.Empty()) continue;
    const TwipPoint p{Clamp(window.left, window.width, s.left, s.width),
                      Clamp(window.top, window.height, s.top, s.height)};
    const double d = std::hypot(double{p.x} - window.left, double{p.y} - window.top);
    // On equal distances the earlier screen wins.
    if (d < best_distance) {
      best_distance = d;
      best = p;
    }
  }
  return best;
}

}  // namespace nupika
