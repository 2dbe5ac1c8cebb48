// The settings dialog's look as every backend draws it: what each
// ElementFont stands for, the faces it is drawn in, in the order they are
// tried, and the caption of a message's close button.
#pragma once

#include "forms.h"

namespace nupika {

// Japanese faces in the order they are tried: the design's own
// "ＭＳ Ｐゴシック" (so named on Japanese systems, "MS PGothic" on others),
// then the gothics every Windows 10 and 11 ships whatever its language, then
// the one of Windows 7 and 8. Past them, any proportional face the system
// has with Japanese glyphs (under Wine, fontconfig's IPAPGothic and the like).
inline constexpr const char* kJapaneseFaces[] = {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Yu Gothic UI",
                                                 "Meiryo UI"};

// Gothics with Japanese glyphs that Linux systems commonly ship, for a
// system that is asked for faces by name only (fontconfig through FLTK).
inline constexpr const char* kFreeJapaneseFaces[] = {"IPAPGothic", "Noto Sans CJK JP"};

struct FontLook {
  // Point size: the dialog font at the classic dialog font's 8 point, what
  // the dialog's narrowest fields hold, the bold gothic at the design's 9.
  float points;
  bool bold;
};

constexpr FontLook LookOf(ElementFont font) {
  switch (font) {
    case ElementFont::BoldGothic9:
      return {9, true};
    case ElementFont::Dialog:
      break;
  }
  return {8, false};
}

// Every look an element can have, in the order of ElementFont's values.
inline constexpr ElementFont kElementFonts[] = {ElementFont::Dialog, ElementFont::BoldGothic9};
static_assert(static_cast<int>(kElementFonts[0]) == 0 && static_cast<int>(kElementFonts[1]) == 1);

// The caption of the button that closes a message the dialog shows, where
// the system lets the program name it.
inline constexpr char kMessageCloseCaption[] = "閉じる";

}  // namespace nupika
