/*
 * Tests the waiting mode, which starts the saver once the session has been idle long enough. The
 * pure decisions come first, as tables of facts and results; then RunWaiting is driven through a
 * scripted system, and last come MainProcedure's entry to the mode and the reading of the idle
 * time. FakeWaiting hands its sources over at connect and answers each Sleep with the next
 * scripted Wakeup; a ready source then plays its next step into a WaitReport. When the wakeups run
 * out, Sleep reports the end of the session, so a script cannot leave RunWaiting sleeping for
 * ever.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fake_runtime.h"
#include "idle_wait.h"
#include "main_procedure.h"

namespace nupika {
namespace {

// The facts rank in this order: a lost display ends the waiting, then a running saver means sleep,
// then another host means standing down, and only then do idle and inhibited decide. So another
// host with a saver running gives Sleep, and the same host without one gives StandDown.
TEST(NextStep, FromTheFacts) {
  struct Case {
    WaitFacts facts;
    WaitStep step;
  };
  // idle, inhibited, other host, saver running, lost
  const Case cases[] = {
      {{false, false, false, false, false}, WaitStep::Sleep},
      {{true, false, false, false, false}, WaitStep::StartSaver},
      {{true, true, false, false, false}, WaitStep::Sleep},  // a video plays
      {{false, true, false, false, false}, WaitStep::Sleep},
      {{true, false, true, false, false}, WaitStep::StandDown},  // XScreenSaver serves it
      {{false, false, true, false, false}, WaitStep::StandDown},
      {{true, true, true, false, false}, WaitStep::StandDown},
      {{true, false, false, true, false}, WaitStep::Sleep},  // never two savers
      {{false, false, true, true, false}, WaitStep::Sleep},  // the showing saver ends first
      {{true, false, false, false, true}, WaitStep::End},
      {{false, false, false, true, true}, WaitStep::End},  // and no saver is left
      {{true, true, true, true, true}, WaitStep::End},
  };
  for (const Case& c : cases) {
    const WaitFacts& f = c.facts;
    // A failing row shows its five facts as digits in field order, such as 10010 for idle with a
    // saver running.
    EXPECT_EQ(NextStep(f), c.step) << f.idle << f.inhibited << f.other_host << f.saver_running << f.lost;
  }
}

// Zero means the server never blanks. Otherwise the note is due when the server's time is no
// longer than the idle time: 600 against 600 gets it, 601 against 600 does not.
TEST(DisplayBlankingNote, SaidWhereTheServersOwnBlankingComesFirst) {
  struct Case {
    std::int64_t display_seconds, idle_seconds;
    bool said;
  };
  const Case cases[] = {
      {0, 600, false},    // xset s off
      {600, 600, true},   // Xorg's ten minutes and the default: the pet would never show
      {300, 600, true},   // the server first
      {601, 600, false},  // the pet has its second
      {1200, 5, false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> note = DisplayBlankingNote(c.display_seconds, c.idle_seconds);
    EXPECT_EQ(note.has_value(), c.said) << c.display_seconds << " " << c.idle_seconds;
    if (note) {
      EXPECT_NE(note->find("xset s off"), std::string::npos) << *note;
    }
  }
}

// Only plain digits count, from 1 to 86400. "0600" is read as decimal 600, not as octal 384, and a
// number too long for 64 bits must be refused, not wrapped. An empty text means the default
// without a complaint.
TEST(IdleTimeFromText, WholeSecondsFromOneToADayElseTheDefaultWithAWord) {
  struct Case {
    std::string text;
    std::int64_t seconds;
    bool complaint;
  };
  // clang-format off
  const Case cases[] = {
      {"", 600, false},          {"5", 5, false},         {"1", 1, false},
      {"600", 600, false},       {"0600", 600, false},    {"86400", 86400, false},
      {"0", 600, true},          {"000", 600, true},      {"-5", 600, true},
      {"86401", 600, true},      {"99999999999999999999999", 600, true},
      {"ten", 600, true},        {"5s", 600, true},       {"1.5", 600, true},
      {"+5", 600, true},         {"5 ", 600, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    const IdleTime idle = IdleTimeFromText(c.text);
    EXPECT_EQ(idle.seconds, c.seconds) << c.text;
    EXPECT_EQ(idle.complaint.has_value(), c.complaint) << c.text;
    if (idle.complaint) {
      // The complaint has to quote the text the user wrote, so that it can be found in the
      // settings.
      EXPECT_NE(idle.complaint->find(c.text), std::string::npos) << *idle.complaint;
    }
  }
}

// A source whose reports the test scripts: each wakeup plays one step.
class ScriptedSource final : public WaitSource {
 public:
  // One step is used up by each Dispatch; once they are gone, a wakeup of this source reports
  // nothing.
  std::deque<std::function<void(WaitReport&)>> steps;
  // Runs before the first sleep, so a test uses it for what a source already knows when the
  // waiting begins.
  std::function<void(WaitReport&)> start = [](WaitReport&) {};
  // Any number will do: FakeWaiting's Sleep counts the sources and never waits on their
  // descriptors.
  int Fd() const override { return 3; }
  void Start(WaitReport& report) override { start(report); }
  void Dispatch(WaitReport& report) override {
    if (steps.empty()) return;
    // Copied out first, because pop_front destroys the element before the step is called.
    auto step = steps.front();
    steps.pop_front();
    step(report);
  }
};

// The system, with each sleep's wakeup scripted and every action recorded.
class FakeWaiting final : public WaitingSystem {
 public:
  bool lock_free = true;
  // The tests create these with new, and ConnectSources passes ownership on. A test must not touch
  // a source after RunWaiting, and one that never reaches the connect should list none, or they
  // would leak.
  std::vector<ScriptedSource*> sources;  // given to the waiting at connect
  std::deque<Wakeup> wakeups;
  bool saver_starts = true;
  int saver_starts_asked = 0;
  int saver_stops = 0;
  int sleeps = 0;
  std::vector<std::string> lines;

  bool TakeWaitingLock() override { return lock_free; }
  std::vector<std::unique_ptr<WaitSource>> ConnectSources(std::int64_t idle_ms, std::vector<std::string>&) override {
    connected_ms = idle_ms;
    std::vector<std::unique_ptr<WaitSource>> owned;
    for (ScriptedSource* source : sources) owned.emplace_back(source);
    // The pointers are owned elsewhere from here on, so none may stay behind in this list.
    sources.clear();
    return owned;
  }
  Wakeup Sleep(const std::vector<WaitSource*>& live) override {
    ++sleeps;
    // Recorded at every sleep, so a test can see when a dropped source stops being waited on.
    live_counts.push_back(live.size());
    if (wakeups.empty()) return Wakeup{{}, false, false, true};  // the script is over: the session ends
    Wakeup wakeup = wakeups.front();
    wakeups.pop_front();
    return wakeup;
  }
  bool StartSaver(std::string& why) override {
    ++saver_starts_asked;
    // Filled in even when the start succeeds, so a caller that printed it regardless would show up
    // in lines.
    why = "no such program";
    return saver_starts;
  }
  void StopSaver() override { ++saver_stops; }
  void Say(const std::string& line) override { lines.push_back(line); }
  // This function may not return, so it throws the status for the test to catch.
  [[noreturn]] void EndProcess(int status) override { throw status; }

  std::int64_t connected_ms = 0;
  std::vector<std::size_t> live_counts;
};

// The index is the source's place in the order the test listed them. The fields are the ready
// sources, saver ended, saver failed and session over.
Wakeup Ready(std::size_t source = 0) { return Wakeup{{source}, false, false, false}; }
Wakeup SaverEnd(bool failed = false) { return Wakeup{{}, true, failed, false}; }

void Idle(WaitReport& r) { r.Idle(true); }
void Active(WaitReport& r) { r.Idle(false); }

TEST(RunWaiting, StartsOnIdleAndAgainOnlyAfterInputAndTheNextIdleSpell) {
  FakeWaiting system;
  auto* source = new ScriptedSource;
  source->steps = {Idle, Active, Idle};
  system.sources = {source};
  // Idle: the saver starts; it ends (a key) before the source says input
  // came: no second start; input, idle again: the second start.
  system.wakeups = {Ready(), SaverEnd(), Ready(), Ready(), SaverEnd()};
  EXPECT_EQ(RunWaiting(system, IdleTime{5, std::nullopt}), 0);
  // The idle time is given in seconds and handed to the sources in milliseconds.
  EXPECT_EQ(system.connected_ms, 5000);
  EXPECT_EQ(system.saver_starts_asked, 2);
  EXPECT_TRUE(system.lines.empty());
}

// A start can fail in two ways: StartSaver returns false, or the saver starts and then ends with a
// failure. Both must be treated alike.
TEST(RunWaiting, AFailedStartIsSaidOnceAndNeverRepeatedWithoutInput) {
  for (const bool spawn_fails : {true, false}) {
    FakeWaiting system;
    system.saver_starts = !spawn_fails;
    auto* source = new ScriptedSource;
    // The empty second step is a wakeup without news while the session is still idle; it must not
    // bring another try.
    source->steps = {Idle, [](WaitReport&) {}, Active, Idle};
    system.sources = {source};
    system.wakeups = {Ready(), Ready(), Ready(), Ready()};
    // Here each start is followed by the failed end of the saver, so the script has two more
    // wakeups.
    if (!spawn_fails) system.wakeups = {Ready(), SaverEnd(true), Ready(), Ready(), Ready(), SaverEnd(true)};
    EXPECT_EQ(RunWaiting(system, IdleTime{}), 0);
    EXPECT_EQ(system.saver_starts_asked, 2) << spawn_fails;  // once per idle spell, never in a loop
    // Two starts failed but only one line was said: the second failure is not repeated.
    ASSERT_EQ(system.lines.size(), 1u) << spawn_fails;
    EXPECT_NE(system.lines[0].find("waiting for the next idle time"), std::string::npos) << system.lines[0];
  }
}

TEST(RunWaiting, AnInhibitHoldsTheSaverBackUntilEveryInhibitSourceLetsGo) {
  FakeWaiting system;
  auto* idle = new ScriptedSource;
  auto* player = new ScriptedSource;
  auto* browser = new ScriptedSource;
  idle->steps = {Idle};
  player->start = [](WaitReport& r) { r.Inhibited(true); };
  browser->steps = {[](WaitReport& r) { r.Inhibited(true); }, [](WaitReport& r) { r.Inhibited(false); }};
  player->steps = {[](WaitReport& r) { r.Inhibited(false); }};
  system.sources = {idle, player, browser};
  // Idle comes while the player inhibits, then the browser inhibits, then the player lets go. The
  // browser's release is never played, so one hold remains and no start may be asked for.
  system.wakeups = {Ready(0), Ready(2), Ready(1)};
  // After the player lets go the browser still holds it; the test ends
  // there (the script's end is the session's end).
  EXPECT_EQ(RunWaiting(system, IdleTime{}), 0);
  EXPECT_EQ(system.saver_starts_asked, 0);

  FakeWaiting released;
  auto* idle2 = new ScriptedSource;
  auto* player2 = new ScriptedSource;
  idle2->steps = {Idle};
  player2->start = [](WaitReport& r) { r.Inhibited(true); };
  player2->steps = {[](WaitReport& r) { r.Inhibited(false); }};
  released.sources = {idle2, player2};
  // The idle report comes while the player still holds the saver back, and the release alone must
  // start it: the source does not report idle a second time.
  released.wakeups = {Ready(0), Ready(1)};
  EXPECT_EQ(RunWaiting(released, IdleTime{}), 0);
  EXPECT_EQ(released.saver_starts_asked, 1);  // the spell, once nothing holds it
}

TEST(RunWaiting, StandsDownForAnotherHostAtStartAndLaterButNotUnderItsOwnSaver) {
  {
    FakeWaiting system;
    auto* bus = new ScriptedSource;
    bus->start = [](WaitReport& r) { r.OtherHost("mate-screensaver"); };
    system.sources = {new ScriptedSource, bus};
    EXPECT_EQ(RunWaiting(system, IdleTime{}), 0);
    // The other host was reported from Start, so the waiting ends before its first sleep.
    EXPECT_EQ(system.sleeps, 0);
    ASSERT_EQ(system.lines.size(), 1u);
    EXPECT_NE(system.lines[0].find("mate-screensaver"), std::string::npos);
  }
  {
    FakeWaiting system;
    // The lock is held elsewhere, so the waiting says so and ends with status 0, as it does for
    // another host.
    system.lock_free = false;
    EXPECT_EQ(RunWaiting(system, IdleTime{}), 0);
    ASSERT_EQ(system.lines.size(), 1u);
    EXPECT_NE(system.lines[0].find("another nupika --idle"), std::string::npos);
  }
  {
    FakeWaiting system;
    auto* source = new ScriptedSource;
    source->steps = {Idle, [](WaitReport& r) { r.OtherHost("XScreenSaver"); }};
    system.sources = {source};
    // XScreenSaver comes while the saver shows: it stands down once that ends.
    system.wakeups = {Ready(), Ready(), SaverEnd()};
    EXPECT_EQ(RunWaiting(system, IdleTime{}), 0);
    // One sleep each for the idle report, the other host and the saver's end. A fourth would mean
    // that it ended only because the script ran out, not because it stood down.
    EXPECT_EQ(system.sleeps, 3);
    // Its own saver is left to end by itself and is never stopped for the other host.
    EXPECT_EQ(system.saver_stops, 0);
    ASSERT_EQ(system.lines.size(), 1u);
    EXPECT_NE(system.lines[0].find("XScreenSaver"), std::string::npos);
  }
}

TEST(RunWaiting, TheDisplayGoneEndsWithTheSaverStoppedAndALostSourceIsNotWaitedOn) {
  FakeWaiting system;
  auto* display = new ScriptedSource;
  auto* bus = new ScriptedSource;
  display->steps = {Idle, [](WaitReport& r) { r.Lost("the X server :5 has gone"); }};
  system.sources = {display, bus};
  system.wakeups = {Ready(0), Ready(0)};
  // Losing the display gives status 1, where the end of the session and standing down give 0.
  EXPECT_EQ(RunWaiting(system, IdleTime{}), 1);
  EXPECT_EQ(system.saver_starts_asked, 1);
  // The saver was still showing when the display went, so it has to be stopped before the waiting
  // ends.
  EXPECT_EQ(system.saver_stops, 1);
  ASSERT_EQ(system.lines.size(), 1u);
  EXPECT_NE(system.lines[0].find(":5 has gone"), std::string::npos);

  // A source that is dropped (a bus that left) is no end: its inhibit is
  // forgotten and it is no longer waited on.
  FakeWaiting quiet;
  auto* x = new ScriptedSource;
  auto* b = new ScriptedSource;
  x->steps = {Idle};
  b->steps = {[](WaitReport& r) { r.Inhibited(true); }, [](WaitReport& r) { r.Dropped("the session bus has gone"); }};
  quiet.sources = {x, b};
  quiet.wakeups = {Ready(1), Ready(1), Ready(0)};
  EXPECT_EQ(RunWaiting(quiet, IdleTime{}), 0);
  // Two sources are live while the bus inhibits and until its drop is handled, then one for the
  // idle report and one for the sleep that ends the script. The start counted below shows that the
  // dropped source's inhibit no longer holds.
  EXPECT_EQ(quiet.live_counts, (std::vector<std::size_t>{2, 2, 1, 1}));
  EXPECT_EQ(quiet.saver_starts_asked, 1);
  ASSERT_EQ(quiet.lines.size(), 1u);
  EXPECT_NE(quiet.lines[0].find("session bus has gone"), std::string::npos);
}

// No sources are listed, so nothing could ever report idle; waiting on would be pointless, and
// status 1 tells the caller so.
TEST(RunWaiting, NoIdleSourceIsSaidAndEnds) {
  FakeWaiting system;
  EXPECT_EQ(RunWaiting(system, IdleTime{}), 1);
  ASSERT_EQ(system.lines.size(), 1u);
  EXPECT_EQ(system.saver_starts_asked, 0);
}

TEST(MainProcedure, TheWaitingModeOnlyWhereTheSystemServesIt) {
  testing::FakeRuntime runtime;  // serves none, as on Windows
  runtime.command_text = "--idle";
  MainProcedure(runtime);
  // Without a waiting system the start comes to nothing, and it does so before asking about an
  // earlier instance.
  EXPECT_EQ(runtime.previous_instance_asked, 0);

  struct Serving final : testing::FakeRuntime {
    FakeWaiting* waiting = nullptr;
    WaitingSystem* Waiting() override { return waiting; }
  } serving;
  FakeWaiting system;
  // A taken lock makes RunWaiting return at once, so this test needs no sources or wakeups.
  system.lock_free = false;
  serving.waiting = &system;
  serving.command_text = "--idle";
  serving.previous_instance = true;  // a saver showing does not keep the waiting from starting
  // The inner catch checks the status and throws it again, so that EXPECT_THROW still sees the int
  // from EndProcess.
  EXPECT_THROW(
      try { MainProcedure(serving); } catch (int status) {
        EXPECT_EQ(status, 0);
        throw;
      },
      int);
  EXPECT_EQ(serving.previous_instance_asked, 0);
  EXPECT_EQ(system.lines.size(), 1u);
}

// A missing key gives the default silently, a good value is used silently, and a bad one gives the
// default with a line.
TEST(ReadIdleTime, TheSettingsFileKeyAndAWordForAnUnusableOne) {
  testing::FakeRuntime runtime;
  FakeWaiting system;
  EXPECT_EQ(ReadIdleTime(runtime, system).seconds, kDefaultIdleSeconds);
  EXPECT_TRUE(system.lines.empty());
  runtime.SetKey("/opt/nupika/pelvo.ini", "idle", "seconds", "5");
  EXPECT_EQ(ReadIdleTime(runtime, system).seconds, 5);
  runtime.SetKey("/opt/nupika/pelvo.ini", "idle", "seconds", "-3");
  EXPECT_EQ(ReadIdleTime(runtime, system).seconds, kDefaultIdleSeconds);
  // Still a single line after three reads, so neither the missing key nor the good value was
  // complained about.
  ASSERT_EQ(system.lines.size(), 1u);
  EXPECT_NE(system.lines[0].find("/opt/nupika/pelvo.ini"), std::string::npos) << system.lines[0];
  EXPECT_NE(system.lines[0].find("\"-3\""), std::string::npos) << system.lines[0];
}

}  // namespace
}  // namespace nupika
