/*
 * Turns window geometry and seat focus flags into verdicts. The functions keep no state, so each
 * answer rests wholly on the facts passed in. Both X11 rules share IsLockerScreen, while the
 * Wayland rules read only focus flags.
 */
#include "lock_rule.h"

#include <algorithm>
#include <cstdint>

namespace nupika {

namespace {

// All of the screen but for a sliver: 2 % of its area. A border of a few
// pixels is far less; the largest notification or dock is far more.
constexpr std::int64_t kSliverPercent = 2;

// Widened before multiplying, so large screens do not overflow int.
std::int64_t Area(const PixelRect& r) { return r.Empty() ? 0 : std::int64_t{r.w} * r.h; }

}  // namespace

bool IsLockerScreen(const OtherWindow& window, const PixelRect& screen) {
  const std::int64_t whole = Area(screen);
  if (!window.unmanaged || whole == 0) return false;
  // On 1920 × 1080 (2073600 pixels) a window needs 2032128; one with a pixel's border all round
  // covers 2067604 and counts.
  return Area(Intersection(window.rect, screen)) * 100 >= whole * (100 - kSliverPercent);
}

ScreenVerdict JudgeScreen(const ScreenWhileShowing& seen) {
  const auto locker = [&seen](const OtherWindow& w) { return IsLockerScreen(w, seen.screen); };
  // Locks are looked for among all the windows first, so a popup above never hides one behind
  // RaiseOver.
  if (seen.server_saver_on || std::any_of(seen.above.begin(), seen.above.end(), locker)) return ScreenVerdict::End;
  return seen.above.empty() ? ScreenVerdict::KeepShowing : ScreenVerdict::RaiseOver;
}

bool LockHoldsTheScreen(const std::vector<OtherWindow>& windows, const PixelRect& screen, bool input_held_elsewhere) {
  return input_held_elsewhere && std::any_of(windows.begin(), windows.end(),
                                             [&screen](const OtherWindow& w) { return IsLockerScreen(w, screen); });
}

bool SeatTaken(const SeatFocus& focus) {
  if (focus.keyboard_was_here && !focus.keyboard_here) return true;
  const bool pointer_lost = focus.pointer_was_here && !focus.pointer_here;
  return pointer_lost && (!focus.has_keyboard || focus.keyboard_dropped);
}

bool SeatWithheld(const SeatFocus& focus) {
  // Focus held earlier and then lost is left to SeatTaken.
  return focus.keyboard_demanded && focus.has_keyboard && !focus.keyboard_here && !focus.keyboard_was_here;
}

}  // namespace nupika
