// Where a window may open so that the user can see and reach it.
#pragma once

#include <vector>

#include "forms.h"

namespace nupika {

// `window` (screen twips) where it stands, when at least half of it lies on
// `screens` (their work areas); otherwise the nearest place where it
// lies wholly on one of them (its top-left corner on the screen's, when it
// is larger than the screen). With no screens, it stays where it is.
TwipPoint VisiblePlace(const TwipRect& window, const std::vector<TwipRect>& screens);

}  // namespace nupika
