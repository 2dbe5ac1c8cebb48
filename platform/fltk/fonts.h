#pragma once

#include <FL/Enumerations.H>

#include <initializer_list>
#include <string>

namespace nupika::fltk {

// An FLTK font for the first of `families` that fontconfig has installed
// (FLTK itself falls back to nothing, so Japanese text needs a font that
// has it by name). `style` is FLTK's prefix: ' ', 'B', 'I' or 'P'.
Fl_Font FontFor(std::initializer_list<const char*> families, char style);

}  // namespace nupika::fltk
