#include "nup_fonts.h"

#include <algorithm>
#include <iterator>

namespace nupika {

std::vector<const char*> FacesByName(const char* proportional, const char* any) {
  std::vector<const char*> faces(std::begin(kJapaneseFaces), std::end(kJapaneseFaces));
  if (*proportional) faces.push_back(proportional);
  faces.insert(faces.end(), std::begin(kFreeJapaneseFaces), std::end(kFreeJapaneseFaces));
  if (*any) faces.push_back(any);
  return faces;
}

FontLook LookOf(ElementFont font) {
  switch (font) {
    case ElementFont::BoldGothic9:
      return {9, true};
    case ElementFont::Dialog:
      break;
  }
  return {8, false};
}

std::optional<std::string> ChooseFace(std::span<const std::string> wanted, const std::vector<InstalledFace>& installed) {
  auto usable = [](const InstalledFace& f) { return f.japanese && !f.name.empty() && f.name.front() != '@'; };
  auto installed_as = [&](const std::string& name) -> const InstalledFace* {
    for (const InstalledFace& f : installed) {
      if (usable(f) && f.name == name) return &f;
    }
    return nullptr;
  };
  for (const std::string& name : wanted) {
    if (installed_as(name)) return name;
  }
  for (const char* name : kJapaneseFaces) {
    if (installed_as(name)) return std::string(name);
  }
  for (const bool gothic_only : {true, false}) {
    for (const InstalledFace& f : installed) {
      if (usable(f) && f.proportional && !(gothic_only && f.serif)) return f.name;
    }
  }
  return std::nullopt;
}

std::string DrawnTexts(const std::vector<DialogElement>& elements) {
  std::string texts;
  for (const DialogElement& e : elements) {
    if (e.kind != ElementKind::Picture && e.text) texts += e.text;
  }
  return texts;
}

std::optional<std::string> NoFontReport(TextCoverage coverage) {
  switch (coverage) {
    case TextCoverage::NoFonts:
      return "nupika: no fonts: none is installed, and the settings dialog needs one with Japanese glyphs "
             "(Debian: fonts-ipafont-gothic)\n";
    case TextCoverage::Missing:
      return "nupika: no fonts: no installed font has the settings dialog's Japanese glyphs "
             "(Debian: fonts-ipafont-gothic)\n";
    case TextCoverage::Covered:
      break;
  }
  return std::nullopt;
}

}  // namespace nupika
