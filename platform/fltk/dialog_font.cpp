#include "dialog_font.h"

#include <string>

#include "dialog_look.h"
#include "fonts.h"
#include "look_fonts.h"

namespace nupika::fltk {

namespace {

// Every text the dialog shows in the default font must have its glyphs:
// the form's own texts, set before the first font is made.
std::string g_japanese_sample;

}  // namespace

void SampleDialogTexts(const DialogForm& form) {
  std::string texts;
  for (const DialogElement& e : form.Elements()) {
    if (e.font == ElementFont::Dialog && e.kind != ElementKind::Picture) texts += e.text;
  }
  g_japanese_sample = texts;
}

Fl_Font JapaneseFont(ElementFont element_font) {
  static const std::string proportional = JapaneseSans(g_japanese_sample.c_str(), true);
  static const std::string any = JapaneseSans(g_japanese_sample.c_str(), false);
  const FontLook look = LookOf(element_font);
  return FontFor(FacesByName(proportional.c_str(), any.c_str()), look.bold ? 'B' : ' ');
}

Fl_Font DialogFont() { return JapaneseFont(ElementFont::Dialog); }

}  // namespace nupika::fltk
