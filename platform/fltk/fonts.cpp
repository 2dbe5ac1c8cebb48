#include "fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>
#include <string.h>
#include <strings.h>

#include <map>

namespace nupika::fltk {

static bool Installed(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool same = false;
  FcChar8* found = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch) {
    same = strcasecmp(reinterpret_cast<const char*>(found), family) == 0;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return same;
}

Fl_Font FontFor(std::initializer_list<const char*> families, char style) {
  static std::map<std::string, Fl_Font> fonts;
  static Fl_Font next = FL_FREE_FONT;
  const char* chosen = *families.begin();
  for (const char* family : families) {
    if (Installed(family)) {
      chosen = family;
      break;
    }
  }
  const std::string name = std::string(1, style) + chosen;
  auto [it, added] = fonts.try_emplace(name, next);
  if (added) {
    Fl::set_font(next, strdup(name.c_str()));  // FLTK keeps the pointer
    next = static_cast<Fl_Font>(next + 1);
  }
  return it->second;
}

}  // namespace nupika::fltk
