#include "fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>
#include <string.h>
#include <strings.h>

#include <map>

namespace nupika::fltk {

bool AnyFontInstalled() {
  static const bool any = [] {
    if (!FcInit()) return false;
    for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
      const FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
      if (fonts && fonts->nfont > 0) return true;
    }
    return false;
  }();
  return any;
}

TextCoverage FaceCoverage(const std::string& text) {
  if (!AnyFontInstalled()) return TextCoverage::NoFonts;
  FcCharSet* wanted = FcCharSetCreate();
  const auto* p = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 c = 0;
    const int n = FcUtf8ToUcs4(p, &c, left);
    if (n <= 0) break;
    FcCharSetAddChar(wanted, c);
    p += n;
    left -= n;
  }
  // Listing by a character set gives the faces that hold all of it.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* faces = FcFontList(nullptr, pattern, objects);
  const bool any = faces && faces->nfont > 0;
  if (faces) FcFontSetDestroy(faces);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  return any ? TextCoverage::Covered : TextCoverage::Missing;
}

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
  if ((!proportional || spacing == FC_PROPORTIONAL) &&
      FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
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

// The FLTK font of this family and style, made once.
static Fl_Font FontNamed(const std::string& family, char style) {
  static std::map<std::string, Fl_Font> fonts;
  static Fl_Font next = FL_FREE_FONT;
  const std::string name = std::string(1, style) + family;
  auto [it, added] = fonts.try_emplace(name, next);
  if (added) {
    Fl::set_font(next, strdup(name.c_str()));  // FLTK keeps the pointer
    next = static_cast<Fl_Font>(next + 1);
  }
  return it->second;
}

static const char* FirstInstalled(std::span<const char* const> families) {
  if (families.empty()) return "";
  for (const char* family : families) {
    if (*family && Installed(family)) return family;
  }
  return families.front();
}

Fl_Font FontFor(std::span<const char* const> families, char style) {
  return FontNamed(FirstInstalled(families), style);
}

char StyleOf(const TextFont& font) {
  if (font.bold && font.italic) return 'P';
  if (font.bold) return 'B';
  if (font.italic) return 'I';
  return ' ';
}

namespace {

// A face and what stands in for it: fontconfig's fallback list for the
// family at this weight and slant (the face itself first), and the family
// chosen so far for each character it lacks.
struct Fallbacks {
  Fl_Font face = 0;
  char style = ' ';
  FcFontSet* sorted = nullptr;
  FcCharSet* face_glyphs = nullptr;  // the face's own, asked for at every character
  std::map<FcChar32, Fl_Font> chosen;

  Fl_Font For(FcChar32 c) {
    if (!sorted || sorted->nfont == 0) return face;
    if (face_glyphs && FcCharSetHasChar(face_glyphs, c)) return face;
    FcCharSet* glyphs = nullptr;
    if (const auto it = chosen.find(c); it != chosen.end()) return it->second;
    Fl_Font font = face;
    for (int i = 1; i < sorted->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &glyphs) == FcResultMatch &&
          FcCharSetHasChar(glyphs, c) && FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        font = FontNamed(reinterpret_cast<const char*>(family), style);
        break;
      }
    }
    chosen.emplace(c, font);
    return font;
  }
};

Fallbacks& FallbacksFor(const TextFont& font) {
  // Kept for the process: a saver has one clock face. Known by the families
  // asked for, so the look-up among the installed ones, a walk through every
  // font, is made once and not at each new text.
  static std::map<std::string, Fallbacks> known;
  const char style = StyleOf(font);
  std::string key(1, style);
  for (const char* name : font.families) key.append(name).push_back(',');
  auto [it, added] = known.try_emplace(key);
  Fallbacks& f = it->second;
  if (!added) return f;
  const char* family = FirstInstalled(font.families);
  f.face = FontNamed(family, style);
  f.style = style;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return f;
  FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  f.sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  if (f.sorted && f.sorted->nfont > 0 &&
      FcPatternGetCharSet(f.sorted->fonts[0], FC_CHARSET, 0, &f.face_glyphs) != FcResultMatch) {
    f.face_glyphs = nullptr;
  }
  return f;
}

}  // namespace

std::vector<FaceRun> FaceRuns(const TextFont& font, std::string_view text) {
  if (!AnyFontInstalled()) return {};
  Fallbacks& fallbacks = FallbacksFor(font);
  std::vector<FaceRun> runs;
  const auto* p = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 c = 0;
    int n = FcUtf8ToUcs4(p, &c, left);
    // A byte that starts no character stays in the face, as FLTK draws it.
    const Fl_Font face = n > 0 ? fallbacks.For(c) : fallbacks.face;
    if (n <= 0) n = 1;
    if (runs.empty() || runs.back().font != face) runs.push_back({std::string(), face});
    runs.back().text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    p += n;
    left -= n;
  }
  return runs;
}

}  // namespace nupika::fltk
