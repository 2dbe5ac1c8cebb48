// The dialog's two looks of text, as data the FLTK and Win32 dialogs take:
// the size, the weight and the faces, in the order they are tried.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms.h"
#include "runtime.h"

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

// The faces to try by name, in order: kJapaneseFaces; then
// `proportional`, the proportional face the system itself picks for the
// dialog's texts; then kFreeJapaneseFaces; then `any`, its pick of any
// spacing. The system's picks are left out where it has none ("").
std::vector<const char*> FacesByName(const char* proportional, const char* any);

struct FontLook {
  // Point size: the dialog font at the classic dialog font's 8 point, what
  // the dialog's narrowest fields hold, the bold gothic at the design's 9.
  float points;
  bool bold;
};

FontLook LookOf(ElementFont font);

// Every look an element can have, in the order of ElementFont's values.
inline constexpr ElementFont kElementFonts[] = {ElementFont::Dialog, ElementFont::BoldGothic9};
static_assert(static_cast<int>(kElementFonts[0]) == 0 && static_cast<int>(kElementFonts[1]) == 1);

// A backend's fonts, one made for each look, and the one an element is
// drawn in: the font of the element's look.
template <typename Font>
class LookFonts {
 public:
  LookFonts() = default;
  // `make(look)` makes the backend's font of that look.
  template <typename Make>
  explicit LookFonts(Make make) {
    for (const ElementFont look : kElementFonts) fonts_[static_cast<std::size_t>(look)] = make(look);
  }

  const Font& operator[](ElementFont look) const { return fonts_[static_cast<std::size_t>(look)]; }
  const Font& For(const DialogElement& element) const { return (*this)[element.font]; }
  // Each font once, for a backend to release.
  std::span<const Font> All() const { return fonts_; }

 private:
  std::array<Font, std::size(kElementFonts)> fonts_{};
};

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

// The exit status of a settings dialog that no installed font can draw.
inline constexpr int kNoFontsStatus = 3;

// Every text the dialog draws (UTF-8): a face must have each of their
// characters, or the dialog shows boxes.
std::string DrawnTexts(const std::vector<DialogElement>& elements);

// What the program says on its error output, before it ends with
// kNoFontsStatus, when the system has no face for the dialog's texts;
// nothing when it has one.
std::optional<std::string> NoFontReport(TextCoverage coverage);

}  // namespace nupika
