#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "dialog_window_rules.h"
#include "fake_runtime.h"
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
    for (const auto& [name, value] : values) rt.SetKey(kIni, name.first, name.second, value);
    nup.Load();
  }
  std::string Boxes() const {
    std::string s;
    for (int n = 1; n <= 9; ++n) s += static_cast<char>('0' + nup.Option(n));
    return s;
  }
  // Clicks the boxes named by number, in order.
  void Click(std::initializer_list<int> boxes) {
    for (const int n : boxes) nup.Click(OptionBox(n));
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

TEST(NupElements, TheTableHoldsTogether) {
  const auto& table = NupElements();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kNupElementCount));
  const TwipSize client = Dialog().nup.ClientSize();
  std::set<std::string> names;
  std::vector<int> tabs;
  for (int i = 0; i < kNupElementCount; ++i) {
    const DialogElement& e = table[static_cast<std::size_t>(i)];
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(names.insert(e.name).second) << "a second " << e.name;
    // A control lies inside the panel it belongs to, which comes before it
    // (the backends build the panel first), or inside the dialog.
    EXPECT_LT(e.parent, i);
    TwipSize room = client;
    if (e.parent >= 0) {
      const DialogElement& parent = table[static_cast<std::size_t>(e.parent)];
      EXPECT_EQ(parent.kind, ElementKind::Panel);
      room = {parent.rect.width, parent.rect.height};
    }
    EXPECT_FALSE(e.rect.Empty());
    EXPECT_TRUE(e.rect.left >= 0 && e.rect.top >= 0 && e.rect.left + e.rect.width <= room.width &&
                e.rect.top + e.rect.height <= room.height);
    // Boxes and buttons say what they are for; a picture shows one.
    const bool captioned = e.kind == ElementKind::CheckBox || e.kind == ElementKind::Button;
    if (captioned) {
      EXPECT_GT(std::strlen(e.text), 0u);
    }
    EXPECT_EQ(e.picture != Picture::None, e.kind == ElementKind::Picture);
    if (e.face) {
      EXPECT_EQ(e.kind, ElementKind::Button);
    }
    if (e.tab >= 0) {
      tabs.push_back(e.tab);
      EXPECT_TRUE(e.kind != ElementKind::Panel && e.kind != ElementKind::Picture);
    }
  }
  // The Tab round is the one the rules name: the nine boxes, the two
  // headings in the clock panel and Cancel, each with a place of its own.
  std::vector<int> round;
  for (int i = 0; i < kNupElementCount; ++i) {
    if (table[static_cast<std::size_t>(i)].tab >= 0) round.push_back(i);
  }
  std::vector<int> named = {ScrollingHeading, FixedHeading, CancelButton};
  for (int n = 1; n <= 9; ++n) named.push_back(OptionBox(n));
  std::sort(named.begin(), named.end());
  EXPECT_EQ(round, named);
  std::sort(tabs.begin(), tabs.end());
  for (std::size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(tabs[i], static_cast<int>(i));
  // The rows stand where the program's names for them say.
  // Each option's box is the one its key stands for: "Val1" shows the
  // clock, "Val2" to "Val4" are the rows, "Val5" to "Val9" the places.
  const char* const boxes[][2] = {{"ClockBox", "表示する"},  {"UpperRowBox", "上　段"}, {"MiddleRowBox", "中　段"},
                                  {"LowerRowBox", "下　段"}, {"UpperLeftBox", "左上"},  {"UpperRightBox", "右上"},
                                  {"CentreBox", "センター"}, {"LowerLeftBox", "左下"},  {"LowerRightBox", "右下"}};
  for (int n = 1; n <= 9; ++n) {
    EXPECT_STREQ(table[OptionBox(n)].name, boxes[n - 1][0]) << "Val" << n;
    EXPECT_STREQ(table[OptionBox(n)].text, boxes[n - 1][1]) << "Val" << n;
  }
  EXPECT_STREQ(table[OkButton].name, "OkButton");
  EXPECT_STREQ(table[CancelButton].name, "CancelButton");
  EXPECT_STREQ(table[Address].text, HomePage());
}

bool Inside(const TwipRect& inner, const TwipRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}
float CentreX(const TwipRect& r) { return r.left + r.width / 2; }
float CentreY(const TwipRect& r) { return r.top + r.height / 2; }

// What the table's numbers mean on the screen: the dialog fits the smallest
// screen, nothing hides a control, and the clock's boxes stand where their
// captions say.
TEST(NupElements, TheLayoutShowsEveryControlWhereItsNameSays) {
  const auto& t = NupElements();
  const TwipSize client = Dialog().nup.ClientSize();
  // 640 x 480 at 96 dpi, with room for a title bar and frame.
  EXPECT_LE(client.width, 600 * 15);
  EXPECT_LE(client.height, 440 * 15);
  const TwipRect area{0, 0, client.width, client.height};
  auto at = [&t](int element) { return ClientRect(t, element); };
  auto is_panel = [&t](int element) { return t[static_cast<std::size_t>(element)].kind == ElementKind::Panel; };
  auto within = [&t](int element, int panel) {
    for (int p = t[static_cast<std::size_t>(element)].parent; p >= 0; p = t[static_cast<std::size_t>(p)].parent) {
      if (p == panel) return true;
    }
    return false;
  };
  for (int i = 0; i < kNupElementCount; ++i) {
    SCOPED_TRACE(t[static_cast<std::size_t>(i)].name);
    EXPECT_TRUE(Inside(at(i), area));
    if (const int parent = t[static_cast<std::size_t>(i)].parent; parent >= 0) {
      EXPECT_TRUE(Inside(at(i), at(parent)));
    }
    if (is_panel(i)) continue;
    for (int later = i + 1; later < kNupElementCount; ++later) {
      // A panel drawn later never covers a control it does not hold.
      if (is_panel(later) && !within(i, later)) {
        EXPECT_FALSE(Overlap(at(i), at(later))) << "under " << t[static_cast<std::size_t>(later)].name;
      }
      // A click on a control's middle reaches that control.
      if (!is_panel(later)) {
        EXPECT_FALSE(at(later).Contains(CentreX(at(i)), CentreY(at(i))))
            << "covered by " << t[static_cast<std::size_t>(later)].name;
        EXPECT_FALSE(at(i).Contains(CentreX(at(later)), CentreY(at(later))))
            << "covers " << t[static_cast<std::size_t>(later)].name;
      }
    }
  }
  // The information panel is a panel within the title panel.
  EXPECT_GT(static_cast<int>(InfoPanel), static_cast<int>(TitlePanel));
  EXPECT_TRUE(Inside(at(InfoPanel), at(TitlePanel)));

  // OK beside Cancel, one size, below everything else.
  EXPECT_EQ(at(OkButton).top, at(CancelButton).top);
  EXPECT_EQ(at(OkButton).width, at(CancelButton).width);
  EXPECT_EQ(at(OkButton).height, at(CancelButton).height);
  EXPECT_LE(at(OkButton).left + at(OkButton).width, at(CancelButton).left);
  for (const int panel : {TitlePanel, ClockPanel}) {
    EXPECT_LE(at(panel).top + at(panel).height, at(OkButton).top) << t[static_cast<std::size_t>(panel)].name;
  }

  // The rows under their heading, top to bottom, in one column.
  EXPECT_LT(at(ScrollingHeading).top, at(UpperRowBox).top);
  EXPECT_LT(at(UpperRowBox).top, at(MiddleRowBox).top);
  EXPECT_LT(at(MiddleRowBox).top, at(LowerRowBox).top);
  EXPECT_EQ(at(UpperRowBox).left, at(MiddleRowBox).left);
  EXPECT_EQ(at(UpperRowBox).left, at(LowerRowBox).left);
  // The places under theirs, as on a screen: left and right, upper and
  // lower, the centre between them.
  EXPECT_LT(at(LowerRowBox).top, at(FixedHeading).top);
  EXPECT_LT(at(FixedHeading).top, at(UpperLeftBox).top);
  EXPECT_EQ(at(UpperLeftBox).top, at(UpperRightBox).top);
  EXPECT_EQ(at(LowerLeftBox).top, at(LowerRightBox).top);
  EXPECT_EQ(at(UpperLeftBox).left, at(LowerLeftBox).left);
  EXPECT_EQ(at(UpperRightBox).left, at(LowerRightBox).left);
  EXPECT_LT(at(UpperLeftBox).left, at(UpperRightBox).left);
  EXPECT_LT(at(UpperLeftBox).top, at(CentreBox).top);
  EXPECT_LT(at(CentreBox).top, at(LowerLeftBox).top);
  EXPECT_LT(CentreX(at(UpperLeftBox)), CentreX(at(CentreBox)));
  EXPECT_LT(CentreX(at(CentreBox)), CentreX(at(UpperRightBox)));
}

// -- focus -----------------------------------------------------------------

TEST(Nup, TabVisitsTheRoundInOrderAndWraps) {
  Dialog d;
  const std::vector<int> round = {ClockBox,     UpperRowBox,   MiddleRowBox,     LowerRowBox,
                                  FixedHeading, UpperLeftBox,  UpperRightBox,    CentreBox,
                                  LowerLeftBox, LowerRightBox, ScrollingHeading, CancelButton};
  EXPECT_EQ(d.nup.FirstFocus(), ClockBox);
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
  EXPECT_EQ(d.nup.NextFocus(Address, false), ClockBox);
  EXPECT_EQ(d.nup.NextFocus(Address, true), CancelButton);
  EXPECT_EQ(d.nup.NextFocus(OkButton, false), CancelButton);
  EXPECT_EQ(d.nup.NextFocus(OkButton, true), LowerRightBox);
  EXPECT_EQ(d.nup.NextFocus(ClockPanel, true), CancelButton);
}

TEST(Nup, KeysAsTheRulesHaveThem) {
  using K = DialogKey;
  using E = KeyEffect::Kind;
  struct Case {
    DialogKey key;
    int focused;                      // -1: none of the dialog's controls
    std::optional<KeyEffect> effect;  // nothing: the program ends, storing nothing
  };
  const std::optional<KeyEffect> ends;
  const Case cases[] = {
      {K::Tab, ClockBox, KeyEffect{E::Focus, UpperRowBox}},
      {K::BackTab, ClockBox, KeyEffect{E::Focus, CancelButton}},
      {K::Tab, CancelButton, KeyEffect{E::Focus, ClockBox}},
      {K::Tab, Address, KeyEffect{E::Focus, ClockBox}},  // clicked into, outside the round
      {K::Tab, -1, KeyEffect{E::Focus, ClockBox}},
      {K::BackTab, -1, KeyEffect{E::Focus, CancelButton}},
      {K::Escape, MiddleRowBox, ends},
      {K::Escape, -1, ends},
      {K::Enter, CancelButton, ends},
      // The controls' own: a box or a button presses itself on Space, a
      // text field takes what is typed.
      {K::Enter, ClockBox, KeyEffect{}},
      {K::Enter, FixedHeading, KeyEffect{}},
      {K::Enter, -1, KeyEffect{}},
      {K::Space, ClockBox, KeyEffect{}},
      {K::Space, CancelButton, KeyEffect{}},
      {K::Other, FixedHeading, KeyEffect{}},
      {K::Other, CancelButton, KeyEffect{}},
      // The keyboard never stores: any key on OK leaves as Cancel does.
      {K::Tab, OkButton, ends},
      {K::BackTab, OkButton, ends},
      {K::Escape, OkButton, ends},
      {K::Enter, OkButton, ends},
      {K::Space, OkButton, ends},
      {K::Other, OkButton, ends},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << static_cast<int>(c.key) << " on element " << c.focused);
    Dialog d(Options("100000100"));
    if (c.effect) {
      EXPECT_EQ(d.nup.Key(c.key, c.focused), *c.effect);
      EXPECT_EQ(d.rt.ended, 0);
    } else {
      EXPECT_THROW(d.nup.Key(c.key, c.focused), ProgramEnded);
    }
    EXPECT_TRUE(d.rt.replacements.empty());
    EXPECT_EQ(d.Boxes(), "100000100");
  }
}

TEST(DialogWindowRules, WhichKeysAreTheDialogs) {
  using P = PressedKey;
  using D = DialogKey;
  struct Case {
    PressedKey key;
    bool shift;
    bool alt;
    DialogKey named;
  };
  // clang-format off
  const Case cases[] = {
      {P::Tab, false, false, D::Tab},       {P::Tab, true, false, D::BackTab},
      {P::Tab, false, true, D::Other},      {P::Tab, true, true, D::Other},
      {P::Escape, false, false, D::Escape}, {P::Escape, true, false, D::Escape},
      {P::Enter, false, false, D::Enter},   {P::Enter, false, true, D::Other},
      {P::Space, false, false, D::Space},   {P::Space, false, true, D::Other},
      {P::Other, true, false, D::Other},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(DialogKeyOf(c.key, c.shift, c.alt), c.named)
        << static_cast<int>(c.key) << (c.shift ? " with Shift" : "") << (c.alt ? " with Alt" : "");
  }
}

TEST(DialogWindowRules, AKeysEffectCarriedOut) {
  using E = KeyEffect::Kind;
  struct Case {
    KeyEffect effect;
    bool spent;
    int focused;  // -1: the focus stays
    bool boxes_shown;
  };
  const Case cases[] = {
      {KeyEffect{}, false, -1, false},  // the control's own
      {KeyEffect{E::Focus, UpperRowBox}, true, UpperRowBox, false},
      {KeyEffect{E::Focus, -1}, true, -1, false},
      {KeyEffect{E::Click, CancelButton}, true, -1, true},
      {KeyEffect{E::Close}, true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << static_cast<int>(c.effect.kind) << " on " << c.effect.element);
    int focused = -1;
    bool boxes_shown = false;
    EXPECT_EQ(CarryOut(
                  c.effect, [&](int element) { focused = element; }, [&] { boxes_shown = true; }),
              c.spent);
    EXPECT_EQ(focused, c.focused);
    EXPECT_EQ(boxes_shown, c.boxes_shown);
  }
}

// -- load ------------------------------------------------------------------

TEST(Nup, LoadTakesTheNineBoxesAndThePlace) {
  struct Case {
    std::map<std::pair<std::string, std::string>, std::string> file;
    std::string boxes;
    std::int32_t top, left;
  };
  // clang-format off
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
  // clang-format on
  for (const auto& c : cases) {
    Dialog d(c.file);
    EXPECT_EQ(d.Boxes(), c.boxes);
    EXPECT_EQ(d.nup.Top(), c.top);
    EXPECT_EQ(d.nup.Left(), c.left);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(d.nup.CheckValue(OptionBox(n)), d.nup.Option(n));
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
      {"101000000", {5}, "100010000"},     // one place at a time
      {"100010000", {5}, "100000000"},     // the only place clicked off: none left
      {"100000100", {1}, "000000000"},     // hiding the clock forgets its place
      {"100000100", {1, 1}, "100000000"},  // showing it again picks none
      {"000000000", {6}, "000001000"},     // a place without the clock shown
      {"000001000", {1}, "100001000"},     // showing the clock keeps the place
      {"000020000", {5}, "000010000"},     // greyed: a click checks it
      {"200000000", {1}, "100000000"},
      {"100000002", {3}, "101000000"},  // a greyed place is another place
      {"100000000", {2, 3, 4, 9, 8}, "100000010"},
  };
  for (const auto& c : cases) {
    Dialog d(Options(c.start));
    std::vector<int> clicks = c.clicks;
    for (const int n : clicks) d.nup.Click(OptionBox(n));
    EXPECT_EQ(d.Boxes(), c.after) << c.start;
    EXPECT_TRUE(d.rt.replacements.empty());
    EXPECT_EQ(d.rt.ended, 0);
  }
}

// -- OK, Cancel, the close box, keys ------------------------------------------

TEST(Nup, OkStoresTheElevenKeysInOrderAndEnds) {
  Dialog d(Options("100001000"));
  EXPECT_THROW(d.nup.Press(OkButton, {3000, 1500}), ProgramEnded);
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
  EXPECT_EQ(again.Top(), 1500);
  EXPECT_EQ(again.Left(), 3000);
  EXPECT_EQ(again.Option(6), 1);
}

TEST(Nup, OkFillsInTheMiddleRowForAShownClockWithoutAPlace) {
  struct Case {
    const char* boxes;
    const char* stored;
  };
  // clang-format off
  const Case cases[] = {
      {"100000000", "101000000"},
      {"000001000", "000001000"},  // no clock: the place stays as it is
      {"000000000", "000000000"},
      {"200000000", "200000000"},  // greyed is not "shown"
      {"100000010", "100000010"},
  };
  // clang-format on
  for (const auto& c : cases) {
    Dialog d(Options(c.boxes));
    EXPECT_THROW(d.nup.Click(OkButton), ProgramEnded);
    std::string stored;
    for (int n = 1; n <= 9; ++n) stored += d.rt.Key(kIni, "time", "Val" + std::to_string(n));
    EXPECT_EQ(stored, c.stored) << c.boxes;
  }
}

TEST(Nup, CancelTheCloseBoxAndAKeyOnOkStoreNothing) {
  const std::vector<std::function<void(Nup&)>> ways = {
      [](Nup& n) { n.Click(CancelButton); },
      [](Nup& n) { n.Close(); },
      [](Nup& n) { n.KeyDown(OkButton); },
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
  d.nup.KeyDown(ClockBox);
  d.nup.KeyDown(CancelButton);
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
      {FileError::InUse,
       "このファイルは他のプログラムが使用中です。そのプログラムを閉じてから、もう一度お試しください。"},
      {FileError::KeptChanging, "保存している間に、他のプログラムがこのファイルを書き換え続けました。"},
      {FileError::Other, "このファイルか、そのフォルダーに書き込めません。"},
  };
  for (const Case& c : cases) {
    Dialog d(Options("100000100"));
    const std::string before = d.rt.texts[kIni];
    d.rt.write_error = c.error;
    d.nup.Click(OkButton);  // does not end
    EXPECT_EQ(d.rt.ended, 0);
    ASSERT_EQ(d.rt.messages.size(), 1u);
    EXPECT_EQ(d.rt.messages[0].first, "ヌピカスクリーンセーバー");
    EXPECT_EQ(d.rt.messages[0].second, std::string("設定を保存できませんでした。\n\n") + kIni + "\n\n" + c.reason);
    EXPECT_EQ(d.rt.texts[kIni], before);
    // The user may still cancel, or try again once the file can be written.
    d.rt.write_error = FileError::None;
    EXPECT_THROW(d.nup.Click(OkButton), ProgramEnded);
    EXPECT_EQ(d.rt.replacements.size(), 2u);
  }
}

// The message names what the system refused, where it is: the target
// behind a link, a folder the store could not make, a file's size against
// the limit; and, with no home, that there is no place at all.
TEST(Nup, AFailedSaveNamesItsRealCause) {
  const std::string head = "設定を保存できませんでした。\n\n";
  const std::string limit = "設定ファイルとして扱える大きさ（" + std::to_string(kLargestProfile) + " バイトまで）";
  struct Case {
    const char* name;
    StoreResult failure;
    std::string expected;
  };
  const Case cases[] = {
      {"a read-only target behind a link",
       {FileError::NoPermission, StoreResult::At::File, "/ro/pelvo.ini", "/home/u/.config/nupika/pelvo.ini", {}},
       head + "/ro/pelvo.ini\n（/home/u/.config/nupika/pelvo.ini のリンク先）\n\n" +
           "このファイルか、そのフォルダーに書き込む権限がありません。"},
      {"~/.config a plain file",
       {FileError::NotAFile, StoreResult::At::Folder, "/home/u/.config", "", {}},
       head + "/home/u/.config\n\nこのフォルダーを作れません。同じ名前のファイルがあります。"},
      {"a home nobody may write in",
       {FileError::NoPermission, StoreResult::At::Folder, "/nonexistent", "", {}},
       head + "/nonexistent\n\nこのフォルダーを作る権限がありません。"},
      {"a file over the limit",
       {FileError::TooLarge, StoreResult::At::File, kIni, "", std::uint64_t{1073741823}},
       head + kIni + "\n\nこのファイルは 1073741823 バイトあり、" + limit + "を超えています。"},
      {"a file the store would take over the limit",
       {FileError::TooLarge, StoreResult::At::File, kIni, "", std::uint64_t{kLargestProfile - 3}},
       head + kIni + "\n\n保存すると、このファイルは" + limit + "を超えます。"},
      {"no home",
       {FileError::NoHome, StoreResult::At::Folder, "", "", {}},
       head + "ホームフォルダーがないため、設定を保存する場所がありません。"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFailureMessage(c.failure), c.expected) << c.name;

  // The dialog asks where a failed file's link leads, and its size.
  Dialog d(Options("100000100"));
  d.rt.write_error = FileError::TooLarge;
  PathFacts big;
  big.exists = big.plain = true;
  big.size = kLargestProfile + 5;
  big.reached = "/data/pelvo.ini";
  d.rt.paths[kIni] = big;
  d.nup.Click(OkButton);
  ASSERT_EQ(d.rt.messages.size(), 1u);
  EXPECT_EQ(d.rt.messages[0].second, head + "/data/pelvo.ini\n（" + kIni + " のリンク先）\n\nこのファイルは " +
                                         std::to_string(kLargestProfile + 5) + " バイトあり、" + limit +
                                         "を超えています。");
}

// -- where it opens --------------------------------------------------------

TEST(VisiblePlace, KeepsAMostlyVisibleWindowAndBringsBackALostOne) {
  const TwipRect hd{0, 0, 28800, 16200};               // 1920 x 1080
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

TEST(MessagePlace, OverTheDialogsMiddleAndOnItsScreen) {
  const PixelRect screen{0, 0, 1920, 1040};  // a work area less a task bar
  struct Case {
    const char* what;
    PixelRect dialog;
    int w, h;
    PixelRect place;
  };
  const Case cases[] = {
      {"over the middle", {500, 300, 431, 273}, 300, 120, {565, 376, 300, 120}},
      {"a dialog at the left edge", {-400, 300, 431, 273}, 300, 120, {0, 376, 300, 120}},
      {"a dialog below the work area", {500, 1000, 431, 273}, 300, 120, {565, 920, 300, 120}},
      {"a box larger than the screen", {500, 300, 431, 273}, 2400, 1200, {0, 0, 2400, 1200}},
      {"on the screen left of the primary", {-1500, 200, 431, 273}, 300, 120, {-1435, 276, 300, 120}},
  };
  for (const auto& c : cases) {
    const PixelRect area = c.dialog.x < -1000 ? PixelRect{-1920, 0, 1920, 1080} : screen;
    EXPECT_EQ(MessagePlace(c.dialog, c.w, c.h, area), c.place) << c.what;
  }
}

TEST(Nup, OpensWhereStoredOrWhereItCanBeSeenWithoutRewritingTheFile) {
  Dialog d({{{"Window", "top1"}, "90000"}, {{"Window", "left1"}, "-50000"}});
  const TwipPoint place = d.nup.OpeningPlace({6600, 4600});
  EXPECT_EQ(place, (TwipPoint{0, 15600 - 4600}));
  EXPECT_EQ(d.nup.Top(), 11000);
  EXPECT_EQ(d.nup.Left(), 0);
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
      {"/c:1234", 1234}, {"/C:65538", 65538}, {"/c", {}},      {"/C", {}},    {"/c:", {}},
      {"/c:0", {}},      {"/c:12x", {}},      {"/c 1234", {}}, {"/c:-5", {}}, {"/c:99999999999999999999999", {}},
      {"/cx:12", {}},    {"/c:0x10", {}},     {"/c: 12", {}},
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

TEST(DialogWindowRules, AnOwnerTooLargeForAWindowIdNamesNone) {
  struct Case {
    std::optional<std::uint64_t> owner;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {1, 1},
      {0xFFFFFFFFu, 0xFFFFFFFFu},
      {0x100000000u, std::nullopt},  // would wrap round to window 0
      {0x100000001u, std::nullopt},  // would wrap round to window 1
      {std::numeric_limits<std::uint64_t>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OwnerId<std::uint32_t>(c.owner), c.id) << (c.owner ? *c.owner : 0);
  }
  EXPECT_EQ(OwnerId<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace nupika
