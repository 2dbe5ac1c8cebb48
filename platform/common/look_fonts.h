// The faces and fonts a backend makes for the dialog's looks
// (dialog_look.h): which installed face to ask for, and one font a look.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialog_look.h"
#include "forms.h"

namespace nupika {

// The faces to try by name, in order: kJapaneseFaces; then
// `proportional`, the proportional face the system itself picks for the
// dialog's texts; then kFreeJapaneseFaces; then `any`, its pick of any
// spacing. The system's picks are left out where it has none ("").
std::vector<const char*> FacesByName(const char* proportional, const char* any);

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

}  // namespace nupika
