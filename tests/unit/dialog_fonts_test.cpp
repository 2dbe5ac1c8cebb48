/*
 * Checks how the dialog picks its font, with face lists written into the tests, so the result does
 * not depend on the fonts of the machine. ChooseFace picks one name from a list of installed
 * faces, while FacesByName builds an ordered list of names to try from two picks. The last test
 * ties the element table to LookFonts, which hands each element the font made for its look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "look_fonts.h"
#include "nup_elements.h"
#include "nup_fonts.h"

namespace nupika {
namespace {

// The defaults describe a proportional gothic with Japanese glyphs, so a case spells out only what
// differs: false for monospaced, then true for a mincho.
InstalledFace Japanese(const char* name, bool proportional = true, bool serif = false) {
  return {name, true, proportional, serif};
}

TEST(DialogFonts, FacesAreTakenInTheirOrder) {
  struct Case {
    const char* name;
    // Names tried before the built-in order, but only a face with Japanese glyphs counts: Tahoma
    // is installed without them, so IPAPGothic wins.
    std::vector<std::string> wanted;
    std::vector<InstalledFace> installed;
    std::optional<std::string> chosen;
  };
  // The installed lists often put a less preferred face first, so taking the first usable entry
  // would fail. Spacing outranks style: the monospaced IPAGothic loses to the proportional
  // IPAPMincho.
  const Case cases[] = {
      {"Japanese Windows: the design's face",
       {},
       {Japanese("Meiryo UI"), Japanese("MS UI Gothic"), Japanese("ＭＳ Ｐゴシック"), Japanese("MS Gothic", false)},
       "ＭＳ Ｐゴシック"},
      {"another language's Windows names it in English",
       {},
       {Japanese("Yu Gothic UI"), Japanese("MS PGothic")},
       "MS PGothic"},
      {"then MS UI Gothic",
       {},
       {Japanese("Meiryo UI"), Japanese("Yu Gothic UI"), Japanese("MS UI Gothic")},
       "MS UI Gothic"},
      {"then Yu Gothic UI", {}, {Japanese("Meiryo UI"), Japanese("Yu Gothic UI")}, "Yu Gothic UI"},
      {"then Meiryo UI", {}, {Japanese("IPAPGothic"), Japanese("Meiryo UI")}, "Meiryo UI"},
      {"Wine: a proportional gothic fontconfig has",
       {},
       {Japanese("@IPAPGothic"), Japanese("IPAGothic", false), Japanese("IPAPMincho", true, true),
        Japanese("IPAPGothic")},
       "IPAPGothic"},
      {"a mincho only when there is no proportional gothic",
       {},
       {Japanese("IPAGothic", false), Japanese("IPAPMincho", true, true)},
       "IPAPMincho"},
      {"without Japanese glyphs a face does not count",
       {},
       {{"MS PGothic", false, true, false}, Japanese("Noto Sans CJK JP")},
       "Noto Sans CJK JP"},
      {"the system's own dialog face first, where it is Japanese",
       {"Yu Gothic UI"},
       {Japanese("ＭＳ Ｐゴシック"), Japanese("Yu Gothic UI")},
       "Yu Gothic UI"},
      {"not where it is not", {"Tahoma"}, {{"Tahoma", false, true, false}, Japanese("IPAPGothic")}, "IPAPGothic"},
      {"monospaced faces only: none, the mapper decides", {}, {Japanese("IPAGothic", false)}, std::nullopt},
      {"nothing Japanese at all", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseFace(c.wanted, c.installed), c.chosen);
  }
}

TEST(DialogFonts, FacesByNameTheDesignsFirstThenTheSystemsPickThenTheFreeGothics) {
  struct Case {
    const char* name;
    // This pick lands after Meiryo UI and before IPAPGothic, the other one at the very end. An
    // empty pick adds no entry, so the list shrinks from nine names to eight or seven.
    const char* proportional;
    const char* any;
    std::vector<std::string> faces;
  };
  const Case cases[] = {
      {"both picks",
       "VL PGothic",
       "VL Gothic",
       {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Yu Gothic UI", "Meiryo UI", "VL PGothic", "IPAPGothic",
        "Noto Sans CJK JP", "VL Gothic"}},
      {"no proportional pick",
       "",
       "IPAGothic",
       {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Yu Gothic UI", "Meiryo UI", "IPAPGothic", "Noto Sans CJK JP",
        "IPAGothic"}},
      {"no pick at all",
       "",
       "",
       {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Yu Gothic UI", "Meiryo UI", "IPAPGothic",
        "Noto Sans CJK JP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const char*> faces = FacesByName(c.proportional, c.any);
    // Copied into strings because comparing const char* elements would compare addresses, not
    // text.
    EXPECT_EQ(std::vector<std::string>(faces.begin(), faces.end()), c.faces);
  }
}

TEST(DialogFonts, EachElementIsDrawnInTheFontOfItsLook) {
  // With std::string as the font type, the test compares labels and creates no real font.
  const LookFonts<std::string> fonts([](ElementFont look) { return LookOf(look).bold ? "bold 9" : "dialog 8"; });
  const auto& table = NupElements();
  // The index doubles as the element's enum value, so the table and the enum must keep the same
  // order.
  for (int i = 0; i < kNupElementCount; ++i) {
    const DialogElement& e = table[static_cast<std::size_t>(i)];
    SCOPED_TRACE(e.name);
    // The title and OK are the design's bold gothic; the rest is the dialog font.
    EXPECT_EQ(fonts.For(e), i == TitleText || i == OkButton ? "bold 9" : "dialog 8");
  }
}

}  // namespace
}  // namespace nupika
