#pragma once

#include <FL/Enumerations.H>

#include <initializer_list>
#include <span>
#include <string>

namespace nupika::fltk {

// An FLTK font for the first of `families` that fontconfig has installed
// (blank names are passed over)
// (FLTK itself falls back to nothing, so Japanese text needs a font that
// has it by name). `style` is FLTK's prefix: ' ', 'B', 'I' or 'P'.
Fl_Font FontFor(std::span<const char* const> families, char style);
inline Fl_Font FontFor(std::initializer_list<const char*> families, char style) {
  return FontFor(std::span<const char* const>(families.begin(), families.size()), style);
}

// The family fontconfig chooses for Japanese sans-serif text, when the one
// it gives has every glyph of `sample` (UTF-8) and, if asked, proportional
// spacing; else "".
std::string JapaneseSans(const char* sample, bool proportional);

}  // namespace nupika::fltk
