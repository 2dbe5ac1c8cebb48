#pragma once

#include <FL/Enumerations.H>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms.h"
#include "runtime.h"

namespace nupika::fltk {

// Whether fontconfig has any font at all. FLTK ends the program at the
// first text it is asked to draw when it has none.
bool AnyFontInstalled();

// Whether fontconfig has a face with every character of `text` (UTF-8).
TextCoverage FaceCoverage(const std::string& text);

// An FLTK font for the first of `families` that fontconfig has installed
// (blank names are passed over)
// (FLTK itself falls back to nothing, so Japanese text needs a font that
// has it by name). `style` is FLTK's prefix: ' ', 'B', 'I' or 'P'.
Fl_Font FontFor(std::span<const char* const> families, char style);

// FLTK's style prefix for a text element's face.
char StyleOf(const TextFont& font);

// A stretch of text drawn in one face.
struct FaceRun {
  std::string text;  // UTF-8
  Fl_Font font;
};

// `text` (UTF-8) in the runs it is drawn in: FLTK draws a string in one face
// and shows a box for each character the face lacks, so characters the
// first installed of the font's families has stay in that face, and each
// other goes to the first face of fontconfig's fallback list for it that
// has the character (a Japanese time format's 時, 分, 秒). A character no
// face has stays in the first. No runs at all when there is no font.
std::vector<FaceRun> FaceRuns(const TextFont& font, std::string_view text);

// The family fontconfig chooses for Japanese sans-serif text, when the one
// it gives has every glyph of `sample` (UTF-8) and, if asked, proportional
// spacing; else "".
std::string JapaneseSans(const char* sample, bool proportional);

}  // namespace nupika::fltk
