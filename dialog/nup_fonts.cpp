/*
 * Gathers the characters a font must have for the dialog and words the report for a system whose
 * fonts lack them. Full coverage gives no report.
 */
#include "nup_fonts.h"

namespace nupika {

std::string DrawnTexts(const std::vector<DialogElement>& elements) {
  std::string texts;
  for (const DialogElement& e : elements) {
    // Null text is skipped, as appending it would be undefined. No separator is needed, since only
    // the characters count.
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
