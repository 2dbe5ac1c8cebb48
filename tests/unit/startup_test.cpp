#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "main_procedure.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

struct ModeCase {
  std::string text;
  Mode mode;
};

TEST(ChooseMode, ExactSaverSwitchAndTwoCharacterConfigurePrefix) {
  const ModeCase cases[] = {
      {"/s", Mode::Saver},        {"/S", Mode::Saver},       {"/s ", Mode::None},
      {"/s1", Mode::None},        {"-s", Mode::None},        {"/s /s", Mode::None},
      {"", Mode::None},           {"/c", Mode::Settings},    {"/C", Mode::Settings},
      {"/c:123", Mode::Settings}, {"/C 45", Mode::Settings}, {"/cx", Mode::Settings},
      {"c", Mode::None},          {"/", Mode::None},         {" /s", Mode::None},
      {"/p 1234", Mode::None},    {"/\xC3\xA7", Mode::None},  {std::string("/s\0", 3), Mode::None},
      {"/s\n", Mode::None},       {"\t/c", Mode::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMode(c.text), c.mode) << '"' << c.text << '"';
  }
}

TEST(ChooseMode, LongTextIsUnknown) {
  EXPECT_EQ(ChooseMode("/s" + std::string(100 * 1024, 'x')), Mode::None);
  EXPECT_EQ(ChooseMode(std::string(100 * 1024, '/')), Mode::None);
}

TEST(MainProcedure, SaverSwitchOpensTheSaverWithThePointerHidden) {
  FakeRuntime rt;
  rt.command_text = "/S";
  MainProcedure(rt);
  EXPECT_EQ(rt.modal_shown, 1);
  EXPECT_EQ(rt.cursor_counter, -1);
}

TEST(MainProcedure, OtherTextsShowNothing) {
  for (const char* text : {"", "/s1", "/p 123", "c:12"}) {
    FakeRuntime rt;
    rt.command_text = text;
    MainProcedure(rt);
    EXPECT_EQ(rt.modal_shown, 0) << text;
    EXPECT_EQ(rt.show_cursor_calls, 0) << text;
  }
}

TEST(MainProcedure, SecondCopyEndsWhateverTheText) {
  for (const char* text : {"/s", "/S", "/c"}) {
    FakeRuntime rt;
    rt.previous_instance = true;
    rt.command_text = text;
    MainProcedure(rt);
    EXPECT_EQ(rt.modal_shown, 0) << text;
    EXPECT_EQ(rt.show_cursor_calls, 0) << text;
  }
}

}  // namespace
}  // namespace nupika
