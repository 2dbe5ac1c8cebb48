#include "nup_elements.h"

#ifndef NUPIKA_HOME_PAGE
#define NUPIKA_HOME_PAGE "https://nupika.example.com/"
#endif

namespace nupika {

const char* HomePage() { return NUPIKA_HOME_PAGE; }

namespace {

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

std::vector<DialogElement> Table() {
  using K = ElementKind;
  // name, kind, parent, {left, top, width, height} in twips from the
  // parent's corner, text, place in the Tab key's round
  std::vector<DialogElement> t = {
      Row("Frame2", K::Panel, -1, {120, 120, 4215, 3255}, ""),
      Row("Image1", K::Picture, Frame2, {120, 240, 480, 480}, ""),
      Row("Text1", K::Text, Frame2, {720, 360, 3375, 255}, "ヌピカスクリーンセーバー　Vｅｒ 1.1"),
      Row("Frame1", K::Panel, -1, {240, 840, 3855, 2415}, ""),
      Row("Text2", K::Text, Frame1, {240, 240, 3135, 195}, "ホームページ"),
      Row("Text3", K::Text, Frame1, {600, 480, 2895, 270}, "ＨＰでヌピカを紹介しています。"),
      Row("Text4", K::Text, Frame1, {240, 720, 1575, 195}, "ホームページＵＲＬ"),
      Row("Text5", K::Text, Frame1, {600, 960, 2895, 270}, NUPIKA_HOME_PAGE),
      Row("Text6", K::Text, Frame1, {240, 1200, 1455, 195}, "制作者"),
      Row("Text7", K::Text, Frame1, {720, 1440, 1215, 195}, "ヌピカ制作チーム"),
      Row("Text8", K::Text, Frame1, {240, 1680, 1215, 270}, "作者から一言"),
      Row("Text9", K::Text, Frame1, {720, 1920, 2775, 195}, "ヌピカワールドが広がる"),
      Row("Text10", K::Text, Frame1, {720, 2160, 2775, 195}, "ＨＰも覗いてくださいね。"),
      Row("Frame3", K::Panel, -1, {4560, 240, 1815, 3135}, "時計の表示"),
      Row("Check1", K::CheckBox, Frame3, {120, 240, 1575, 255}, "表示する", 0),
      Row("Text12", K::Text, Frame3, {120, 600, 975, 270}, "流れる表示", 10),
      Row("Check2", K::CheckBox, Frame3, {360, 840, 1335, 255}, "上　段", 1),
      Row("Check3", K::CheckBox, Frame3, {360, 1080, 1335, 255}, "中　段", 2),
      Row("Check4", K::CheckBox, Frame3, {360, 1320, 1335, 255}, "下　段", 3),
      Row("Text11", K::Text, Frame3, {120, 1680, 975, 270}, "固定表示", 4),
      Row("Check5", K::CheckBox, Frame3, {240, 1920, 735, 255}, "左上", 5),
      Row("Check6", K::CheckBox, Frame3, {960, 1920, 735, 255}, "右上", 6),
      Row("Check7", K::CheckBox, Frame3, {600, 2280, 975, 255}, "センター", 7),
      Row("Check8", K::CheckBox, Frame3, {240, 2640, 735, 255}, "左下", 8),
      Row("Check9", K::CheckBox, Frame3, {960, 2640, 735, 255}, "右下", 9),
      Row("Command1", K::Button, -1, {2520, 3600, 1815, 375}, "Ｏ　Ｋ"),
      Row("Command2", K::Button, -1, {4560, 3600, 1815, 375}, "キャンセル", 11),
  };
  t[Image1].picture = Picture::Icon;
  t[Text1].read_only = true;
  t[Text1].font = ElementFont::BoldGothic9;
  t[Command1].font = ElementFont::BoldGothic9;
  t[Command1].face = Rgb{255, 255, 255};
  return t;
}

}  // namespace

const std::vector<DialogElement>& NupElements() {
  static const std::vector<DialogElement> table = Table();
  return table;
}

}  // namespace nupika
