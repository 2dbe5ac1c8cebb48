#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_runtime.h"
#include "main_procedure.h"
#include "nup.h"
#include "placement.h"

namespace nupika {
namespace {

using testing::FakeRuntime;
using testing::ProgramEnded;

constexpr char kIni[] = "/opt/nupika/pelvo.ini";

// A dialog loaded from a settings file holding `values` ("time" keys).
struct Dialog {
  explicit Dialog(std::map<std::pair<std::string, std::string>, std::string> values = {}) {
    rt.files[kIni] = std::move(values);
    nup.Load();
  }
  std::string Boxes() const {
    std::string s;
    for (int n = 1; n <= 9; ++n) s += static_cast<char>('0' + nup.Check(n));
    return s;
  }
  // Clicks the boxes named by number, in order.
  void Click(std::initializer_list<int> boxes) {
    for (const int n : boxes) nup.Click(CheckFor(n));
  }
  FakeRuntime rt;
  Nup nup{rt};
};

std::map<std::pair<std::string, std::string>, std::string> Options(const std::string& boxes) {
  std::map<std::pair<std::string, std::string>, std::string> values;
  for (int n = 1; n <= 9; ++n) values[{"time", "Val" + std::to_string(n)}] = std::string(1, boxes[n - 1]);
  return values;
}

// -- the table -----------------------------------------------------------

TEST(NupElements, EveryControlStandsAsDesigned) {
  struct Row {
    const char* name;
    ElementKind kind;
    const char* parent;
    TwipRect rect;
    const char* text;  // nullptr: the program's own words
  };
  using K = ElementKind;
  const Row rows[] = {
      {"Frame2", K::Panel, "", {120, 120, 4215, 3255}, ""},
      {"Image1", K::Picture, "Frame2", {120, 240, 480, 480}, ""},
      {"Text1", K::Text, "Frame2", {720, 360, 3375, 255}, "ヌピカスクリーンセーバー　Vｅｒ 1.1"},
      {"Frame1", K::Panel, "", {240, 840, 3855, 2415}, ""},
      {"Text2", K::Text, "Frame1", {240, 240, 3135, 195}, "ホームページ"},
      {"Text3", K::Text, "Frame1", {600, 480, 2895, 270}, nullptr},
      {"Text4", K::Text, "Frame1", {240, 720, 1575, 195}, "ホームページＵＲＬ"},
      {"Text5", K::Text, "Frame1", {600, 960, 2895, 270}, nullptr},
      {"Text6", K::Text, "Frame1", {240, 1200, 1455, 195}, "制作者"},
      {"Text7", K::Text, "Frame1", {720, 1440, 1215, 195}, "ヌピカ制作チーム"},
      {"Text8", K::Text, "Frame1", {240, 1680, 1215, 270}, "作者から一言"},
      {"Text9", K::Text, "Frame1", {720, 1920, 2775, 195}, "ヌピカワールドが広がる"},
      {"Text10", K::Text, "Frame1", {720, 2160, 2775, 195}, "ＨＰも覗いてくださいね。"},
      {"Frame3", K::Panel, "", {4560, 240, 1815, 3135}, "時計の表示"},
      {"Check1", K::CheckBox, "Frame3", {120, 240, 1575, 255}, "表示する"},
      {"Text12", K::Text, "Frame3", {120, 600, 975, 270}, "流れる表示"},
      {"Check2", K::CheckBox, "Frame3", {360, 840, 1335, 255}, "上　段"},
      {"Check3", K::CheckBox, "Frame3", {360, 1080, 1335, 255}, "中　段"},
      {"Check4", K::CheckBox, "Frame3", {360, 1320, 1335, 255}, "下　段"},
      {"Text11", K::Text, "Frame3", {120, 1680, 975, 270}, "固定表示"},
      {"Check5", K::CheckBox, "Frame3", {240, 1920, 735, 255}, "左上"},
      {"Check6", K::CheckBox, "Frame3", {960, 1920, 735, 255}, "右上"},
      {"Check7", K::CheckBox, "Frame3", {600, 2280, 975, 255}, "センター"},
      {"Check8", K::CheckBox, "Frame3", {240, 2640, 735, 255}, "左下"},
      {"Check9", K::CheckBox, "Frame3", {960, 2640, 735, 255}, "右下"},
      {"Command1", K::Button, "", {2520, 3600, 1815, 375}, "Ｏ　Ｋ"},
      {"Command2", K::Button, "", {4560, 3600, 1815, 375}, "キャンセル"},
  };
  const auto& table = NupElements();
  ASSERT_EQ(table.size(), std::size(rows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const DialogElement& e = table[i];
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(e.name, r.name);
    EXPECT_EQ(e.kind, r.kind);
    EXPECT_STREQ(e.parent < 0 ? "" : table[static_cast<std::size_t>(e.parent)].name, r.parent);
    EXPECT_EQ(e.rect, r.rect);
    if (r.text) {
      EXPECT_STREQ(e.text, r.text);
    }
    EXPECT_EQ(e.read_only, i == Text1);
    const bool bold = i == Text1 || i == Command1;
    EXPECT_EQ(e.font, bold ? ElementFont::BoldGothic9 : ElementFont::Dialog);
    EXPECT_EQ(e.face.has_value(), i == Command1);
  }
  EXPECT_STREQ(table[Text5].text, HomePage());
  EXPECT_NE(std::strstr(HomePage(), "example."), nullptr);
  EXPECT_NE(std::strstr(table[Text3].text, "ＨＰ"), nullptr);  // the home page, as Text10 calls it
  EXPECT_EQ(table[Image1].picture, Picture::Icon);
  EXPECT_EQ(*table[Command1].face, (Rgb{255, 255, 255}));
  // Frame1 lies over Frame2: later in the table.
  EXPECT_GT(static_cast<int>(Frame1), static_cast<int>(Frame2));
}

TEST(NupElements, ClientRectAddsThePanelsCorner) {
  const auto& t = NupElements();
  EXPECT_EQ(ClientRect(t, Frame3), (TwipRect{4560, 240, 1815, 3135}));
  EXPECT_EQ(ClientRect(t, Check9), (TwipRect{5520, 2880, 735, 255}));
  EXPECT_EQ(ClientRect(t, Text10), (TwipRect{960, 3000, 2775, 195}));
  EXPECT_EQ(ClientRect(t, Image1), (TwipRect{240, 360, 480, 480}));
  // Everything lies inside the client area.
  Dialog d;
  for (int i = 0; i < kNupElementCount; ++i) {
    const TwipRect r = ClientRect(t, i);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left + r.width <= d.nup.ClientSize().width &&
                r.top + r.height <= d.nup.ClientSize().height)
        << t[static_cast<std::size_t>(i)].name;
  }
}

TEST(Nup, WindowFacts) {
  Dialog d;
  EXPECT_STREQ(d.nup.Title(), "ヌピカスクリーンセーバー");
  EXPECT_EQ(d.nup.ClientSize().width, 6465);
  EXPECT_EQ(d.nup.ClientSize().height, 4095);
  EXPECT_EQ(d.nup.Background(), (Rgb{255, 192, 192}));
}

// -- focus -----------------------------------------------------------------

TEST(Nup, TabVisitsTheRoundInOrderAndWraps) {
  Dialog d;
  const std::vector<int> round = {Check1, Check2, Check3, Check4, Text11, Check5,
                                  Check6, Check7, Check8, Check9, Text12, Command2};
  EXPECT_EQ(d.nup.FirstFocus(), Check1);
  int at = d.nup.FirstFocus();
  for (std::size_t i = 1; i <= 2 * round.size(); ++i) {
    at = d.nup.NextFocus(at, false);
    EXPECT_EQ(at, round[i % round.size()]) << "step " << i;
  }
  for (std::size_t i = 1; i <= round.size(); ++i) {
    at = d.nup.NextFocus(at, true);
    EXPECT_EQ(at, round[(2 * round.size() - i) % round.size()]) << "back " << i;
  }
  // From a control the round passes by, on to its neighbours in the table.
  EXPECT_EQ(d.nup.NextFocus(Text5, false), Check1);
  EXPECT_EQ(d.nup.NextFocus(Text5, true), Command2);
  EXPECT_EQ(d.nup.NextFocus(Command1, false), Command2);
  EXPECT_EQ(d.nup.NextFocus(Command1, true), Check9);
  EXPECT_EQ(d.nup.NextFocus(Frame3, true), Command2);
}

// -- load ------------------------------------------------------------------

TEST(Nup, LoadTakesTheNineBoxesAndThePlace) {
  struct Case {
    std::map<std::pair<std::string, std::string>, std::string> file;
    std::string boxes;
    std::int32_t top, left;
  };
  const Case cases[] = {
      {{}, "000000000", 1470, 855},
      {Options("101000000"), "101000000", 1470, 855},
      // Greyed comes only from an edited file; anything else loads as clear.
      {{{{"time", "Val1"}, "2"}, {{"time", "Val2"}, "3"}, {{"time", "Val3"}, "-1"}, {{"time", "Val4"}, "x"},
        {{"time", "Val5"}, "1.5"}, {{"time", "Val6"}, "0.5"}, {{"time", "Val7"}, "40000"}},
       "200020000", 1470, 855},
      {{{{"Window", "top1"}, "-120"}, {{"Window", "left1"}, "2400.5"}}, "000000000", -120, 2400},
      {{{{"Window", "top1"}, "abc"}, {{"Window", "left1"}, ""}}, "000000000", 1470, 855},
  };
  for (const auto& c : cases) {
    Dialog d(c.file);
    EXPECT_EQ(d.Boxes(), c.boxes);
    EXPECT_EQ(d.nup.Top, c.top);
    EXPECT_EQ(d.nup.Left, c.left);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(d.nup.CheckValue(CheckFor(n)), d.nup.Check(n));
  }
}

// -- the rules of the boxes ------------------------------------------------

TEST(Nup, ClickRules) {
  struct Case {
    const char* start;
    std::vector<int> clicks;
    const char* after;
  };
  const Case cases[] = {
      {"101000000", {5}, "100010000"},  // one place at a time
      {"100010000", {5}, "100000000"},  // the only place clicked off: none left
      {"100000100", {1}, "000000000"},  // hiding the clock forgets its place
      {"100000100", {1, 1}, "100000000"},  // showing it again picks none
      {"000000000", {6}, "000001000"},  // a place without the clock shown
      {"000001000", {1}, "100001000"},  // showing the clock keeps the place
      {"000020000", {5}, "000010000"},  // greyed: a click checks it
      {"200000000", {1}, "100000000"},
      {"100000002", {3}, "101000000"},  // a greyed place is another place
      {"100000000", {2, 3, 4, 9, 8}, "100000010"},
  };
  for (const auto& c : cases) {
    Dialog d(Options(c.start));
    std::vector<int> clicks = c.clicks;
    for (const int n : clicks) d.nup.Click(CheckFor(n));
    EXPECT_EQ(d.Boxes(), c.after) << c.start;
    EXPECT_TRUE(d.rt.replacements.empty());
    EXPECT_EQ(d.rt.ended, 0);
  }
}

// -- OK, Cancel, the close box, keys ------------------------------------------

TEST(Nup, OkStoresTheElevenKeysInOrderAndEnds) {
  Dialog d(Options("100001000"));
  d.nup.Moved({3000, 1500});
  EXPECT_THROW(d.nup.Click(Command1), ProgramEnded);
  // One replacement of the file holding them all; a new key goes after
  // the last of its section, so the text shows the order they were set in.
  ASSERT_EQ(d.rt.replacements.size(), 1u);
  EXPECT_EQ(d.rt.replacements[0],
            "[time]\r\nVal1=1\r\nVal2=0\r\nVal3=0\r\nVal4=0\r\nVal5=0\r\nVal6=1\r\nVal7=0\r\nVal8=0\r\nVal9=0\r\n"
            "[Window]\r\ntop1=1500\r\nleft1=3000\r\n");
  EXPECT_EQ(d.rt.ended, 1);
  // The next open shows what was stored.
  Nup again(d.rt);
  again.Load();
  EXPECT_EQ(again.Top, 1500);
  EXPECT_EQ(again.Left, 3000);
  EXPECT_EQ(again.Check(6), 1);
}

TEST(Nup, OkFillsInTheMiddleRowForAShownClockWithoutAPlace) {
  struct Case {
    const char* boxes;
    const char* stored;
  };
  const Case cases[] = {
      {"100000000", "101000000"},
      {"000001000", "000001000"},  // no clock: the place stays as it is
      {"000000000", "000000000"},
      {"200000000", "200000000"},  // greyed is not "shown"
      {"100000010", "100000010"},
  };
  for (const auto& c : cases) {
    Dialog d(Options(c.boxes));
    EXPECT_THROW(d.nup.Click(Command1), ProgramEnded);
    std::string stored;
    for (int n = 1; n <= 9; ++n) stored += d.rt.files[kIni][{"time", "Val" + std::to_string(n)}];
    EXPECT_EQ(stored, c.stored) << c.boxes;
  }
}

TEST(Nup, CancelTheCloseBoxAndAKeyOnOkStoreNothing) {
  const std::vector<std::function<void(Nup&)>> ways = {
      [](Nup& n) { n.Click(Command2); },
      [](Nup& n) { n.Close(); },
      [](Nup& n) { n.KeyDown(Command1); },
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    Dialog d(Options("100000000"));
    d.Click({3});
    d.nup.Moved({10, 20});
    EXPECT_THROW(ways[i](d.nup), ProgramEnded) << i;
    EXPECT_TRUE(d.rt.replacements.empty()) << i;
  }
  // Keys elsewhere are the controls' own.
  Dialog d;
  d.nup.KeyDown(Check1);
  d.nup.KeyDown(Command2);
  EXPECT_EQ(d.rt.ended, 0);
}

TEST(Nup, AFailedSaveSaysWhyAndStaysOpen) {
  struct Case {
    FileError error;
    const char* reason;
  };
  const Case cases[] = {
      {FileError::DiskFull, "ディスクの空き容量が足りません。"},
      {FileError::NoPermission, "このファイルか、そのフォルダーに書き込む権限がありません。"},
      {FileError::FolderGone, "ファイルを置くフォルダーが見つかりません。"},
      {FileError::ForeignLink, "このファイルは他のユーザーが作ったリンクなので、書き込みません。"},
      {FileError::NotAFile, "この名前のものは設定ファイルではありません。"},
      {FileError::Other, "このファイルか、そのフォルダーに書き込めません。"},
  };
  for (const Case& c : cases) {
    Dialog d(Options("100000100"));
    d.rt.write_error = c.error;
    d.nup.Click(Command1);  // does not end
    EXPECT_EQ(d.rt.ended, 0);
    ASSERT_EQ(d.rt.messages.size(), 1u);
    EXPECT_EQ(d.rt.messages[0].first, "ヌピカスクリーンセーバー");
    EXPECT_EQ(d.rt.messages[0].second, std::string("設定を保存できませんでした。\n\n") + kIni + "\n\n" + c.reason);
    EXPECT_FALSE(d.rt.texts.count(kIni));
    // The user may still cancel, or try again once the file can be written.
    d.rt.write_error = FileError::None;
    EXPECT_THROW(d.nup.Click(Command1), ProgramEnded);
    EXPECT_EQ(d.rt.replacements.size(), 2u);
  }
}

// -- where it opens --------------------------------------------------------

TEST(VisiblePlace, KeepsAMostlyVisibleWindowAndBringsBackALostOne) {
  const TwipRect hd{0, 0, 28800, 16200};           // 1920 x 1080
  const TwipRect left_of_it{-19200, 0, 19200, 10800};  // 1280 x 720 to the left
  const TwipRect tiny{0, 0, 4000, 3000};
  struct Case {
    const char* what;
    TwipRect window;
    std::vector<TwipRect> screens;
    TwipPoint place;
  };
  const Case cases[] = {
      {"inside", {855, 1470, 6600, 4600}, {hd}, {855, 1470}},
      {"half off the right edge", {25500, 1470, 6600, 4600}, {hd}, {25500, 1470}},
      {"mostly off the right", {26000, 1470, 6600, 4600}, {hd}, {22200, 1470}},
      {"off the bottom", {855, 20000, 6600, 4600}, {hd}, {855, 11600}},
      {"far up and left", {-90000, -90000, 6600, 4600}, {hd}, {0, 0}},
      {"on an unplugged screen at the left", {-10000, 500, 6600, 4600}, {hd}, {0, 500}},
      {"on the screen at the left", {-10000, 500, 6600, 4600}, {hd, left_of_it}, {-10000, 500}},
      {"across both", {-3300, 500, 6600, 4600}, {hd, left_of_it}, {-3300, 500}},
      {"nearer the left screen", {-30000, 12000, 6600, 4600}, {hd, left_of_it}, {-19200, 6200}},
      {"larger than the screen", {5000, 5000, 6600, 4600}, {tiny}, {0, 0}},
      {"no screens at all", {-90000, 5, 6600, 4600}, {}, {-90000, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisiblePlace(c.window, c.screens), c.place) << c.what;
  }
}

TEST(Nup, OpensWhereStoredOrWhereItCanBeSeenWithoutRewritingTheFile) {
  Dialog d({{{"Window", "top1"}, "90000"}, {{"Window", "left1"}, "-50000"}});
  const TwipPoint place = d.nup.OpeningPlace({6600, 4600});
  EXPECT_EQ(place, (TwipPoint{0, 15600 - 4600}));
  EXPECT_EQ(d.nup.Top, 11000);
  EXPECT_EQ(d.nup.Left, 0);
  EXPECT_TRUE(d.rt.replacements.empty());

  Dialog stays({{{"Window", "top1"}, "300"}, {{"Window", "left1"}, "450"}});
  EXPECT_EQ(stays.nup.OpeningPlace({6600, 4600}), (TwipPoint{450, 300}));
}

TEST(ConfigureOwner, OnlyAColonAndADecimalWindowNumber) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> owner;
  };
  const Case cases[] = {
      {"/c:1234", 1234},  {"/C:65538", 65538}, {"/c", {}},       {"/C", {}},
      {"/c:", {}},        {"/c:0", {}},        {"/c:12x", {}},   {"/c 1234", {}},
      {"/c:-5", {}},      {"/c:99999999999999999999999", {}},    {"/cx:12", {}},
      {"/c:0x10", {}},    {"/c: 12", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigureOwner(c.text), c.owner) << c.text;
  }
  FakeRuntime rt;
  rt.command_text = "/c:777";
  Nup nup(rt);
  nup.Load();
  EXPECT_EQ(nup.Owner(), 777u);
}

TEST(MainProcedure, ConfigureSwitchOpensTheDialog) {
  for (const char* text : {"/c", "/C", "/c:1234", "/C 45"}) {
    FakeRuntime rt;
    rt.command_text = text;
    MainProcedure(rt);
    EXPECT_EQ(rt.modal_shown, 1) << text;
    EXPECT_EQ(rt.ended, 0);
  }
}

}  // namespace
}  // namespace nupika
