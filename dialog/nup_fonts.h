// The dialog's two looks of text, as data the FLTK and Win32 dialogs take:
// the size, the weight and the faces, in the order they are tried.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms.h"

namespace nupika {

// Japanese faces in the order they are tried: the design's own
// "ＭＳ Ｐゴシック" (so named on Japanese systems, "MS PGothic" on others),
// then the gothics every Windows 10 and 11 ships whatever its language, then
// the one of Windows 7 and 8. Past them, any proportional face the system
// has with Japanese glyphs (under Wine, fontconfig's IPAPGothic and the like).
inline constexpr const char* kJapaneseFaces[] = {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Yu Gothic UI",
                                                 "Meiryo UI"};

struct FontLook {
  // Point size: the dialog font at the classic dialog font's 8 point, what
  // the dialog's narrowest fields hold, the bold gothic at the design's 9.
  float points;
  bool bold;
};

FontLook LookOf(ElementFont font);

// A face the system has installed, as its enumeration tells.
struct InstalledFace {
  std::string name;
  bool japanese = false;      // it has the Japanese character set
  bool proportional = false;  // not fixed-pitch
  bool serif = false;         // a mincho: the dialog's text is a gothic
};

// Whether the look's letters are drawn without smoothing in a face of
// these styles: a bold the system makes from a face that has none thickens
// the strokes by half a pixel, which smoothing at dialog sizes greys away
// (under Wine the title read as regular); drawn sharp, it shows.
constexpr bool DrawSharp(const FontLook& look, bool face_has_bold) { return look.bold && !face_has_bold; }

// The face to ask for: the first of `wanted` that is installed with
// Japanese glyphs, else the first of kJapaneseFaces so installed, else the
// first proportional Japanese gothic, else any proportional Japanese face;
// none when the system has no proportional Japanese face at all. Faces for
// vertical text ("@" first) never count.
std::optional<std::string> ChooseFace(std::span<const std::string> wanted, const std::vector<InstalledFace>& installed);

}  // namespace nupika
