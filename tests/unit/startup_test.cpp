#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "fake_runtime.h"
#include "instance_lock_name.h"
#include "main_procedure.h"

namespace nupika {
namespace {

using testing::FakeRuntime;
using testing::ProgramEnded;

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
      {"/p 1234", Mode::None},    {"/\xC3\xA7", Mode::None}, {std::string("/s\0", 3), Mode::None},
      {"/s\n", Mode::None},       {"\t/c", Mode::None},      {"--idle", Mode::Idle},
      {"--idle ", Mode::None},    {"-idle", Mode::None},     {"--IDLE", Mode::None},
      {"--idle 5", Mode::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMode(c.text), c.mode) << '"' << c.text << '"';
  }
}

TEST(ChooseMode, LongTextIsUnknown) {
  EXPECT_EQ(ChooseMode("/s" + std::string(100 * 1024, 'x')), Mode::None);
  EXPECT_EQ(ChooseMode(std::string(100 * 1024, '/')), Mode::None);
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
      {"a+idle", "nupika-a%2Bidle.lock"},
  };
  for (const auto& [display, name] : cases) EXPECT_EQ(InstanceLockName(display), name) << display;
  // The waiting process's lock of a display is its own, the same for each
  // name of that display.
  EXPECT_EQ(InstanceLockName("unix:0.1", "idle"), "nupika-:0+idle.lock");
  EXPECT_EQ(InstanceLockName("", "idle"), "nupika+idle.lock");
}

TEST(InstanceLockName, LongNamesStayFileNamesAndApart) {
  const std::string a = "/" + std::string(300, 'a') + "/wayland-0";
  const std::string b = "/" + std::string(300, 'a') + "/wayland-1";
  EXPECT_LE(InstanceLockName(a).size(), 255u);
  EXPECT_NE(InstanceLockName(a), InstanceLockName(b));
  EXPECT_EQ(InstanceLockName(a), InstanceLockName(a));
  EXPECT_EQ(InstanceLockName(a).find('/'), std::string::npos);
}

// A runtime that tells which window a start opened.
class StartRuntime : public FakeRuntime {
 public:
  std::string opened;  // "saver", "settings", "window 0x...", "root"; empty: none

  void ShowModal(SaverForm& form) override {
    opened = "saver";
    FakeRuntime::ShowModal(form);
  }
  void ShowModal(DialogForm& form) override {
    opened = "settings";
    FakeRuntime::ShowModal(form);
  }
  void ShowHosted(SaverForm& form, const HostWindow& window) override {
    char id[16];
    std::snprintf(id, sizeof id, "%#x", window.id);
    opened = window.root ? "root" : std::string("window ") + id;
    FakeRuntime::ShowHosted(form, window);
  }
};

// A daemon's window named by the environment, none, and a system without
// such daemons (Windows), where the environment is not read.
const SaverHostFacts kNoWindowNamed{true, std::nullopt};
const SaverHostFacts kWindowNamed{true, "0x1e00004"};
const SaverHostFacts kNoDaemons{false, "0x1e00004"};

struct StartCase {
  const char* text;
  bool copy_runs;     // another copy holds the lock
  bool has_terminal;  // false: as on Windows
  SaverHostFacts host;
  const char* runs;  // the window opened, "usage" for the usage printed, or "nothing"
  bool takes_lock;   // whether the start asked for the lock
};

TEST(MainProcedure, WhatAStartRuns) {
  const StartCase cases[] = {
      // The saver switch exactly, the configure prefix, and nothing else.
      {"/S", false, true, kNoWindowNamed, "saver", true},
      {"/s", false, true, kNoWindowNamed, "saver", true},
      {"/c", false, true, kNoWindowNamed, "settings", true},
      {"/C", false, true, kNoWindowNamed, "settings", true},
      {"/c:1234", false, true, kNoWindowNamed, "settings", true},
      {"/C 45", false, true, kNoWindowNamed, "settings", true},
      {"", false, true, kNoWindowNamed, "nothing", true},
      {"/s1", false, true, kNoWindowNamed, "nothing", true},
      {"/p 123", false, true, kNoWindowNamed, "nothing", true},
      {"c:12", false, true, kNoWindowNamed, "nothing", true},
      // A second copy ends whatever the text.
      {"/s", true, true, kNoWindowNamed, "nothing", true},
      {"/S", true, true, kNoWindowNamed, "nothing", true},
      {"/c", true, true, kNoWindowNamed, "nothing", true},
      // The usage, before the lock, where there is a terminal to print it to.
      {"--help", true, true, kNoWindowNamed, "usage", false},
      {"-h", true, true, kNoWindowNamed, "usage", false},
      {"--help", true, false, kNoWindowNamed, "nothing", true},
      {"-h", true, false, kNoWindowNamed, "nothing", true},
      {"--help x", true, true, kNoWindowNamed, "nothing", true},
      {"-help", true, true, kNoWindowNamed, "nothing", true},
      {"--HELP", true, true, kNoWindowNamed, "nothing", true},
      {"/?", true, true, kNoWindowNamed, "nothing", true},
      // A daemon's window, without the lock: a preview and the real one may
      // run at once.
      {"--window-id 0x1e00004", true, true, kNoWindowNamed, "window 0x1e00004", false},
      {"-root", true, true, kNoWindowNamed, "root", false},
      {"", true, true, kWindowNamed, "window 0x1e00004", false},
      {"", false, true, kNoDaemons, "nothing", true},
      // The saver and the settings still take the lock where a window is named.
      {"/s", false, true, kWindowNamed, "saver", true},
      {"/c", false, true, kWindowNamed, "settings", true},
  };
  for (const StartCase& c : cases) {
    StartRuntime rt;
    rt.command_text = c.text;
    rt.previous_instance = c.copy_runs;
    rt.has_terminal = c.has_terminal;
    rt.host_facts = c.host;
    MainProcedure(rt);
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.copy_runs ? ", a copy runs" : "") +
                 (c.has_terminal ? "" : ", no terminal") + (c.host.window_variable ? ", a window named" : "") +
                 (c.host.supported ? "" : ", no daemons"));
    const std::string runs = !rt.opened.empty() ? rt.opened : !rt.usage_printed.empty() ? "usage" : "nothing";
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(rt.modal_shown + rt.hosted_shown, rt.opened.empty() ? 0 : 1);
    EXPECT_EQ(rt.previous_instance_asked, c.takes_lock ? 1 : 0);
    // Only the saver in its own window hides the pointer; a daemon's is the daemon's.
    if (runs == "saver") {
      EXPECT_EQ(rt.cursor.Value(), -1);
    } else {
      EXPECT_EQ(rt.show_cursor_calls, 0);
    }
    EXPECT_EQ(rt.ended, 0);
  }
}

TEST(MainProcedure, TheUsageNamesTheSwitchesAndTheSettingsFile) {
  FakeRuntime rt;
  rt.command_text = "--help";
  rt.program_folder = "/opt/nupika";
  MainProcedure(rt);
  EXPECT_NE(rt.usage_printed.find("/opt/nupika/pelvo.ini"), std::string::npos) << rt.usage_printed;
  for (const char* word : {"/s", "/c", "-root", "-window-id"}) {
    EXPECT_NE(rt.usage_printed.find(word), std::string::npos) << word;
  }
}

TEST(MainProcedure, WithoutAFaceForItsTextsTheDialogSaysSoAndEndsWithThree) {
  struct Case {
    TextCoverage coverage;
    const char* said;  // "" for nothing: the dialog opens
  };
  const Case cases[] = {
      {TextCoverage::Covered, ""},
      {TextCoverage::Missing,
       "nupika: no fonts: no installed font has the settings dialog's Japanese glyphs (Debian: "
       "fonts-ipafont-gothic)\n"},
      {TextCoverage::NoFonts,
       "nupika: no fonts: none is installed, and the settings dialog needs one with Japanese glyphs "
       "(Debian: fonts-ipafont-gothic)\n"},
  };
  for (const Case& c : cases) {
    FakeRuntime rt;
    rt.command_text = "/c";
    rt.coverage = c.coverage;
    SCOPED_TRACE(c.said);
    if (*c.said) {
      EXPECT_THROW(MainProcedure(rt), ProgramEnded);
      EXPECT_EQ(rt.exit_status, 3);
      EXPECT_EQ(rt.modal_shown, 0);
    } else {
      MainProcedure(rt);
      EXPECT_EQ(rt.modal_shown, 1);
    }
    EXPECT_EQ(rt.errors_printed, c.said);
    // Asked about what the dialog shows: its Japanese captions.
    EXPECT_NE(rt.coverage_asked.find("キャンセル"), std::string::npos);
  }
}

}  // namespace
}  // namespace nupika
