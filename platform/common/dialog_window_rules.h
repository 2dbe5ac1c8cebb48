// What every backend's dialog window does with its form's answers, so that
// a backend only carries out the steps in its own toolkit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "forms.h"
#include "geometry.h"

namespace nupika {

// The keys a toolkit reports that the dialog's rules tell apart, before
// the keys held with them are weighed.
enum class PressedKey { Tab, Escape, Enter, Space, Other };

// The dialog's name for a key going down with Shift or Alt held: with Alt
// it is the system's (its menu keys) and nothing of the dialog's; Shift
// turns Tab back.
constexpr DialogKey DialogKeyOf(PressedKey key, bool shift, bool alt) {
  if (alt) return DialogKey::Other;
  switch (key) {
    case PressedKey::Tab:
      return shift ? DialogKey::BackTab : DialogKey::Tab;
    case PressedKey::Escape:
      return DialogKey::Escape;
    case PressedKey::Enter:
      return DialogKey::Enter;
    case PressedKey::Space:
      return DialogKey::Space;
    case PressedKey::Other:
      break;
  }
  return DialogKey::Other;
}

// Carries out what became of a key: `focus(element)` gives the element's
// control the focus; `show_boxes()` has every check box show the form's
// state again, which the rule that ran may have changed. True when the key
// is spent; false when it goes on to the focused control.
template <typename Focus, typename ShowBoxes>
bool CarryOut(const KeyEffect& effect, Focus&& focus, ShowBoxes&& show_boxes) {
  switch (effect.kind) {
    case KeyEffect::Kind::Control:
      return false;
    case KeyEffect::Kind::Focus:
      if (effect.element >= 0) focus(effect.element);
      return true;
    case KeyEffect::Kind::Click:
    case KeyEffect::Kind::Close:
      break;
  }
  show_boxes();
  return true;
}

// The owner's number as the window system's window id: nothing when it is
// too large for one, as such a number names no window.
template <typename WindowId>
std::optional<WindowId> OwnerId(std::optional<std::uint64_t> owner) {
  if (!owner || *owner > std::numeric_limits<WindowId>::max()) return std::nullopt;
  return static_cast<WindowId>(*owner);
}

// Where a message box of `width` × `height` pixels opens over the dialog
// `owner`: centred on it and moved just enough to lie on `area`, the work
// area of the dialog's screen (its top-left corner on the area's where the
// box is the larger).
inline PixelRect MessagePlace(const PixelRect& owner, int width, int height, const PixelRect& area) {
  const auto on_area = [](int at, int extent, int from, int room) {
    return extent >= room ? from : std::clamp(at, from, from + room - extent);
  };
  return {on_area(owner.x + (owner.w - width) / 2, width, area.x, area.w),
          on_area(owner.y + (owner.h - height) / 2, height, area.y, area.h), width, height};
}

}  // namespace nupika
