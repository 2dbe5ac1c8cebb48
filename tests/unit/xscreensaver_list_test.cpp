/*
 * Checks how nupika adds itself to the programs list in a user's .xscreensaver file, at two
 * levels. The first tests pass file text to WithNupikaListed and compare the whole result, so a
 * change to an unrelated line fails too. The later ones run MainProcedure on a FakeRuntime through
 * SwitchRun, then look at the exit status, the printed text and the file the fake holds. Their
 * expected file comes from WithNupikaListed itself, so its exact layout is pinned only by the
 * first table.
 */
#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "main_procedure.h"
#include "xscreensaver_list.h"

namespace nupika {
namespace {

using testing::FakeRuntime;
using testing::ProgramEnded;

constexpr const char* kProgram = "/usr/libexec/xscreensaver/nupika";

// As xscreensaver-settings writes the file: the list's lines continued, the
// last one into a blank line.
constexpr const char* kWritten =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:05:00\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "-\t\t\t\txlyap -root -randomize\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

TEST(XScreenSaverList, TheEntryGoesAtTheListsEndAndNothingElseChanges) {
  struct Case {
    const char* what;
    std::string text;
    std::string listed;
  };
  // Ends in a literal \n, which closes the entry, and then a backslash that continues the line.
  // The list therefore needs a blank line after the entry, or it would take in the next setting.
  const std::string entry = "\t\t\t\t\"Nupika\" /usr/libexec/xscreensaver/nupika --root \\n\\\n";
  const std::string written = kWritten;
  // Index of the blank line that ends the list: the match starts at the line end of the last
  // entry, and one further is where the new entry goes.
  const std::size_t blank = written.find("\n\n\npointer") + 1;
  // For example, "programs: maze -root" gains a timeout line before it, a \n and a continuation
  // after maze, then the entry and a closing blank line. A timeout already there keeps its value.
  // In the last case the missing \n goes in front of the entry, on the entry's own line.
  const Case cases[] = {
      {"no file", "", "timeout:\t0:10:00\nprograms:\t\"Nupika\" /usr/libexec/xscreensaver/nupika --root \\n\n"},
      {"no list, no timeout, no last line end", "mode:\trandom",
       "mode:\trandom\ntimeout:\t0:10:00\nprograms:\t\"Nupika\" /usr/libexec/xscreensaver/nupika --root \\n\n"},
      {"as the settings tool writes it", written, written.substr(0, blank) + entry + written.substr(blank)},
      {"a one-line list, more after it", "timeout: 1:00:00\nprograms: maze -root \\n\nlock: True\n",
       "timeout: 1:00:00\nprograms: maze -root \\n\\\n" + entry + "\nlock: True\n"},
      {"a one-line list without its \\n, no timeout", "programs: maze -root",
       "timeout:\t0:10:00\nprograms: maze -root\\n\\\n" + entry + "\n"},
      {"an empty list", "timeout: 0:01:00\nprograms:\n", "timeout: 0:01:00\nprograms:\\\n" + entry + "\n"},
      {"a continued list whose last entry lacks its \\n", "timeout: 0:01:00\nprograms: \\\n  maze -root \\\n\n",
       "timeout: 0:01:00\nprograms: \\\n  maze -root \\\n\\n" + entry + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string once = WithNupikaListed(c.text, kProgram);
    EXPECT_EQ(once, c.listed);
    // Adding must be idempotent: the text just produced has to be recognised as already listing
    // nupika.
    EXPECT_EQ(WithNupikaListed(once, kProgram), once) << "listed twice";
  }
}

TEST(XScreenSaverList, AnEntryRunningNupikaCountsWhereverItsFileIs) {
  for (const char* listed :
       {"programs: nupika --root \\n\n", "programs: \"Nupika\" /home/u/.local/lib/nupika/nupika -root\n",
        "programs: \\\n  - GL: \"Nupika\"  nupika --root \\n\\\n\n",
        "programs: maze -root \\n\\\n\t\t\"Nupika\" /opt/nupika/nupika --root \\n\\\n\n"}) {
    // These texts have no timeout line, and none is added: a file that lists nupika comes back
    // byte for byte.
    EXPECT_EQ(WithNupikaListed(listed, kProgram), listed);
  }
  // A hack that names it in its arguments is another hack.
  const std::string other = "timeout: 0:10:00\nprograms: phosphor -root -program nupika \\n\n";
  EXPECT_NE(WithNupikaListed(other, kProgram), other);
}

constexpr const char* kFile = "/home/u/.xscreensaver";

struct SwitchRun {
  FakeRuntime rt;
  explicit SwitchRun(std::optional<std::string> home = "/home/u") {
    rt.command_text = std::string(kAddToXScreenSaver);
    // Together with the program's name this must give kProgram, which the expected file text is
    // built from.
    rt.program_folder = "/usr/libexec/xscreensaver/";
    rt.user_config = UserConfigFacts{std::nullopt, home};
  }
  // The fake ends the program by throwing, so the test carries on and can inspect rt afterwards.
  void Run() { EXPECT_THROW(MainProcedure(rt), ProgramEnded); }
};

TEST(XScreenSaverList, TheSwitchEditsTheUsersFileOnceAndSaysSo) {
  SwitchRun run;
  run.rt.texts[kFile] = kWritten;
  run.Run();
  EXPECT_EQ(run.rt.exit_status, 0);
  EXPECT_EQ(run.rt.texts[kFile], WithNupikaListed(kWritten, kProgram));
  EXPECT_NE(run.rt.usage_printed.find(XScreenSaverEntry(kProgram)), std::string::npos) << run.rt.usage_printed;
  EXPECT_EQ(run.rt.previous_instance_asked, 0);  // works while the saver runs
  EXPECT_EQ(run.rt.modal_shown, 0);

  // The second time nothing is written.
  run.rt.replacements.clear();
  // Cleared so that the checks below see only the second run; the edited file stays in texts as
  // its input.
  run.rt.usage_printed.clear();
  run.Run();
  EXPECT_EQ(run.rt.exit_status, 0);
  EXPECT_TRUE(run.rt.replacements.empty());
  EXPECT_NE(run.rt.usage_printed.find("already"), std::string::npos) << run.rt.usage_printed;
}

TEST(XScreenSaverList, WhatStopsTheSwitchIsSaidWithStatusOne) {
  SwitchRun no_home(std::nullopt);
  no_home.Run();
  EXPECT_EQ(no_home.rt.exit_status, 1);
  EXPECT_NE(no_home.rt.errors_printed.find("HOME"), std::string::npos);

  SwitchRun full;
  full.rt.write_error = FileError::DiskFull;
  full.Run();
  EXPECT_EQ(full.rt.exit_status, 1);
  EXPECT_EQ(full.rt.errors_printed, "nupika: /home/u/.xscreensaver: not changed: the disk is full\n");
  // There was no file before the run, so the failed write must not leave one behind.
  EXPECT_FALSE(full.rt.texts.contains(kFile));

  // A system without XScreenSaver's kind of daemon (Windows) takes it as any
  // other unknown text.
  SwitchRun windows;
  windows.rt.host_facts = SaverHostFacts{false, std::nullopt};
  // Called directly because Run() demands ProgramEnded; here the procedure returns and no exit
  // status is set.
  MainProcedure(windows.rt);
  EXPECT_EQ(windows.rt.exit_status, std::nullopt);
  EXPECT_TRUE(windows.rt.replacements.empty());
}

}  // namespace
}  // namespace nupika
