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
  // A font may go by several names ("ＭＳ Ｐゴシック" and "MS PGothic").
  for (int i = 0; match && !same && FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i) {
    same = strcasecmp(reinterpret_cast<const char*>(found), family) == 0;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return same;
}

std::string JapaneseSans(const char* sample, bool proportional) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja:spacing=proportional"));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  std::string family;
  FcChar8* found = nullptr;
  FcCharSet* glyphs = nullptr;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(match, FC_SPACING, 0, &spacing);  // absent: proportional
  if ((!proportional || spacing == FC_PROPORTIONAL) && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
      FcPatternGetCharSet(match, FC_CHARSET, 0, &glyphs) == FcResultMatch) {
    bool all = true;
    const auto* p = reinterpret_cast<const FcChar8*>(sample);
    int left = static_cast<int>(strlen(sample));
    while (left > 0 && all) {
      FcChar32 c = 0;
      const int n = FcUtf8ToUcs4(p, &c, left);
      if (n <= 0) break;
      all = FcCharSetHasChar(glyphs, c);
      p += n;
      left -= n;
    }
    if (all) family = reinterpret_cast<const char*>(found);
  }
  FcPatternDestroy(match);
  return family;
}

Fl_Font FontFor(std::span<const char* const> families, char style) {
  static std::map<std::string, Fl_Font> fonts;
  static Fl_Font next = FL_FREE_FONT;
  const char* chosen = *families.begin();
  for (const char* family : families) {
    if (*family && Installed(family)) {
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
