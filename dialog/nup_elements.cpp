/*
 * Builds the settings dialog's control table on first use and hands out that same table ever
 * after. Table lists one Row per control, then sets the few fields Row takes no argument for. Its
 * rows must stand in the order of the NupElement enum, since parents, the settings after the list
 * and OptionBox all use those names as row numbers.
 */
#include "nup_elements.h"

#ifndef NUPIKA_HOME_PAGE
// Used only when the build defines no address of its own. HomePage and the Address row both take
// it from here, so they cannot differ.
#define NUPIKA_HOME_PAGE "https://nupika.example.com/"
#endif

namespace nupika {

const char* HomePage() { return NUPIKA_HOME_PAGE; }

namespace {

// Fields without a parameter keep what e{} gives them. A row that names no place in the Tab round
// gets -1, as the panels and OkButton do.
DialogElement Row(const char* name, ElementKind kind, int parent, TwipRect rect, const char* text, int tab = -1) {
  DialogElement e{};
  e.name = name;
  e.kind = kind;
  e.parent = parent;
  e.rect = rect;
  e.text = text;
  e.tab = tab;
  return e;
}

// Example of the order rule: ClockBox is 14 in the enum, so its row must be the fifteenth. Places
// add up through the parent: UpperRowBox at (360, 840) in ClockPanel at (4560, 240) stands at
// (4920, 1080) in the dialog.
std::vector<DialogElement> Table() {
  using K = ElementKind;
  // name, kind, parent, {left, top, width, height} in twips from the
  // parent's corner, text, place in the Tab key's round
  std::vector<DialogElement> t = {
      Row("TitlePanel", K::Panel, -1, {120, 120, 4215, 3255}, ""),
      Row("ProgramIcon", K::Picture, TitlePanel, {120, 240, 480, 480}, ""),
      Row("TitleText", K::Text, TitlePanel, {720, 360, 3375, 255}, "ヌピカスクリーンセーバー　Vｅｒ 1.1"),
      Row("InfoPanel", K::Panel, -1, {240, 840, 3855, 2415}, ""),
      Row("HomePageHeading", K::Text, InfoPanel, {240, 240, 3135, 195}, "ホームページ"),
      Row("HomePageNote", K::Text, InfoPanel, {600, 480, 2895, 270}, "ＨＰでヌピカを紹介しています。"),
      Row("AddressHeading", K::Text, InfoPanel, {240, 720, 1575, 195}, "ホームページＵＲＬ"),
      Row("Address", K::Text, InfoPanel, {600, 960, 2895, 270}, NUPIKA_HOME_PAGE),
      Row("AuthorHeading", K::Text, InfoPanel, {240, 1200, 1455, 195}, "制作者"),
      Row("AuthorName", K::Text, InfoPanel, {720, 1440, 1215, 195}, "ヌピカ制作チーム"),
      Row("AuthorWordHeading", K::Text, InfoPanel, {240, 1680, 1215, 270}, "作者から一言"),
      Row("AuthorWordLine1", K::Text, InfoPanel, {720, 1920, 2775, 195}, "ヌピカワールドが広がる"),
      Row("AuthorWordLine2", K::Text, InfoPanel, {720, 2160, 2775, 195}, "ＨＰも覗いてくださいね。"),
      Row("ClockPanel", K::Panel, -1, {4560, 240, 1815, 3135}, "時計の表示"),
      Row("ClockBox", K::CheckBox, ClockPanel, {120, 240, 1575, 255}, "表示する", 0),
      Row("ScrollingHeading", K::Text, ClockPanel, {120, 600, 975, 270}, "流れる表示", 10),
      Row("UpperRowBox", K::CheckBox, ClockPanel, {360, 840, 1335, 255}, "上　段", 1),
      Row("MiddleRowBox", K::CheckBox, ClockPanel, {360, 1080, 1335, 255}, "中　段", 2),
      Row("LowerRowBox", K::CheckBox, ClockPanel, {360, 1320, 1335, 255}, "下　段", 3),
      Row("FixedHeading", K::Text, ClockPanel, {120, 1680, 975, 270}, "固定表示", 4),
      Row("UpperLeftBox", K::CheckBox, ClockPanel, {240, 1920, 735, 255}, "左上", 5),
      Row("UpperRightBox", K::CheckBox, ClockPanel, {960, 1920, 735, 255}, "右上", 6),
      Row("CentreBox", K::CheckBox, ClockPanel, {600, 2280, 975, 255}, "センター", 7),
      Row("LowerLeftBox", K::CheckBox, ClockPanel, {240, 2640, 735, 255}, "左下", 8),
      Row("LowerRightBox", K::CheckBox, ClockPanel, {960, 2640, 735, 255}, "右下", 9),
      Row("OkButton", K::Button, -1, {2520, 3600, 1815, 375}, "Ｏ　Ｋ"),
      Row("CancelButton", K::Button, -1, {4560, 3600, 1815, 375}, "キャンセル", 11),
  };
  // These go by row number, so a row added to the list but not to the enum would shift them onto
  // other controls.
  t[ProgramIcon].picture = Picture::Icon;
  t[TitleText].read_only = true;
  t[TitleText].font = ElementFont::BoldGothic9;
  t[OkButton].font = ElementFont::BoldGothic9;
  t[OkButton].face = Rgb{255, 255, 255};
  return t;
}

}  // namespace

const std::vector<DialogElement>& NupElements() {
  // A local static is built once, even if threads race to the first call, and the returned
  // reference stays good until the program shuts down.
  static const std::vector<DialogElement> table = Table();
  return table;
}

}  // namespace nupika
