#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fake_runtime.h"
#include "instance_lock_name.h"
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
  EXPECT_EQ(rt.cursor.Value(), -1);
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

TEST(InstanceLockName, OneNamePerDisplay) {
  const std::pair<std::string, std::string> cases[] = {
      {":0", "nupika-:0.lock"},
      {":0.0", "nupika-:0.lock"},
      {":0.1", "nupika-:0.lock"},
      {"unix:0", "nupika-:0.lock"},
      {"unix:0.2", "nupika-:0.lock"},
      {":1", "nupika-:1.lock"},
      {":10", "nupika-:10.lock"},
      {"localhost:10.0", "nupika-localhost:10.lock"},
      {"[::1]:0", "nupika-%5B::1%5D:0.lock"},
      {"wayland-0", "nupika-wayland-0.lock"},
      {"/run/user/1000/wayland-0", "nupika-%2Frun%2Fuser%2F1000%2Fwayland-0.lock"},
      {":0.x", "nupika-:0.x.lock"},
      {"%2F", "nupika-%252F.lock"},
      {"../x", "nupika-..%2Fx.lock"},
      {"", "nupika.lock"},
      {"unix:", "nupika-:.lock"},
  };
  for (const auto& [display, name] : cases) EXPECT_EQ(InstanceLockName(display), name) << display;
}

TEST(InstanceLockName, LongNamesStayFileNamesAndApart) {
  const std::string a = "/" + std::string(300, 'a') + "/wayland-0";
  const std::string b = "/" + std::string(300, 'a') + "/wayland-1";
  EXPECT_LE(InstanceLockName(a).size(), 255u);
  EXPECT_NE(InstanceLockName(a), InstanceLockName(b));
  EXPECT_EQ(InstanceLockName(a), InstanceLockName(a));
  EXPECT_EQ(InstanceLockName(a).find('/'), std::string::npos);
}

TEST(MainProcedure, HelpPrintsTheUsageBeforeTheLockWhereThereIsATerminal) {
  struct Case {
    const char* text;
    bool has_terminal;
    bool printed;
  };
  for (const Case c : {Case{"--help", true, true}, Case{"-h", true, true}, Case{"--help", false, false},
                       Case{"-h", false, false}, Case{"--help x", true, false}, Case{"-help", true, false},
                       Case{"--HELP", true, false}, Case{"/?", true, false}}) {
    FakeRuntime rt;
    rt.command_text = c.text;
    rt.has_terminal = c.has_terminal;
    rt.previous_instance = true;  // a saver runs meanwhile
    rt.program_folder = "/opt/nupika";
    MainProcedure(rt);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(!rt.usage_printed.empty(), c.printed);
    EXPECT_EQ(rt.modal_shown + rt.hosted_shown, 0);
    if (c.printed) {
      EXPECT_EQ(rt.previous_instance_asked, 0);
      EXPECT_NE(rt.usage_printed.find("/opt/nupika/pelvo.ini"), std::string::npos) << rt.usage_printed;
      for (const char* word : {"/s", "/c", "-root", "-window-id"}) {
        EXPECT_NE(rt.usage_printed.find(word), std::string::npos) << word;
      }
    }
  }
}

}  // namespace
}  // namespace nupika
