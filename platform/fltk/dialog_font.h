// The dialog's fonts: Japanese faces that have the glyphs of every text
// the dialog shows.
#pragma once

#include <FL/Enumerations.H>

#include "forms.h"

namespace nupika::fltk {

// The texts the fonts must cover: the form's own in the default font. Set
// before the first font is made.
void SampleDialogTexts(const DialogForm& form);

// FLTK draws with the one font it is given: it has to be Japanese, and a
// proportional one where there is any, as the captions were sized for.
// The faces in the order dialog_look.h gives, where installed. Fontconfig is
// asked once, however many fonts are made from its answer.
Fl_Font JapaneseFont(ElementFont element_font);
Fl_Font DialogFont();

}  // namespace nupika::fltk
