/*
 * Waits for the session to fall idle and runs the saver once for each idle spell. Sources report
 * what they see through one Report each into a shared WaitState; Facts merges this, NextStep picks
 * a step from it, and RunWaiting carries the step out and asks again. The wait ends on a stop, a
 * lost source or another saver host. ReadIdleTime supplies the idle time from the settings.
 */
#include "idle_wait.h"

#include <utility>

#include "settings.h"

namespace nupika {

WaitStep NextStep(const WaitFacts& facts) {
  // Comes first, so that a stop or a lost source ends the wait even while a saver shows.
  if (facts.lost) return WaitStep::End;
  // A saver that is showing is left to its own end: the user sees no
  // change until the next spell, which the other host then serves.
  if (facts.saver_running) return WaitStep::Sleep;
  if (facts.other_host) return WaitStep::StandDown;
  // An inhibited spell stays open: if the inhibition lifts while the user is still away, the saver
  // starts then.
  if (facts.idle && !facts.inhibited) return WaitStep::StartSaver;
  return WaitStep::Sleep;
}

// Accepts digits only, so "-5" and " 5" are complaints while "007" is 7. A refused text still
// yields a usable time, the default, next to the complaint.
IdleTime IdleTimeFromText(std::string_view text) {
  if (text.empty()) return {};
  std::int64_t seconds = 0;
  bool number = true;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      number = false;
      break;
    }
    seconds = seconds * 10 + (c - '0');
    // Stopping past the limit keeps a long run of digits from overflowing. Anything after that
    // point goes unread, so a huge number with a letter at its end is reported as too long.
    if (seconds > kLongestIdleSeconds) break;
  }
  if (number && seconds >= 1 && seconds <= kLongestIdleSeconds) return {seconds, std::nullopt};
  std::string complaint = "\"";
  complaint.append(text).append("\" ");
  if (!number) complaint.append("is not a whole number of seconds");
  else if (seconds == 0) complaint.append("is no time at all");
  else complaint.append("is longer than a day");
  return {kDefaultIdleSeconds, complaint};
}

// What one source last reported. `lost` is optional rather than a plain string because a loss
// without a reason still counts; `dropped` marks a source that is gone while the wait goes on.
struct WaitState::SourceFacts {
  bool idle = false;
  bool inhibited = false;
  std::string other_host;
  std::optional<std::string> lost;
  bool dropped = false;
};

class WaitState::Report final : public WaitReport {
 public:
  Report(WaitState& state, std::size_t source) : state_(state), source_(source) {}
  void Idle(bool idle) override {
    SourceFacts& facts = state_.facts_[source_];
    // Only a change opens or closes a spell: a source that says "idle"
    // twice does not start a second saver.
    if (idle == facts.idle) return;
    facts.idle = idle;
    state_.idle_spell_open_ = idle;
  }
  void Inhibited(bool inhibited) override { state_.facts_[source_].inhibited = inhibited; }
  void OtherHost(const std::string& host) override { state_.facts_[source_].other_host = host; }
  void Lost(const std::string& why) override { state_.facts_[source_].lost = why; }
  void Dropped(const std::string& why) override {
    SourceFacts& facts = state_.facts_[source_];
    // Clears the source's inhibition and other host too, or a source that can no longer withdraw
    // them would hold the saver back for good.
    facts = SourceFacts{};
    facts.dropped = true;
    if (!why.empty()) state_.lines_.push_back("nupika: " + why + "; waiting on without it");
  }
  void DisplayBlanksAfter(std::int64_t seconds) override {
    if (std::optional<std::string> note = DisplayBlankingNote(seconds, state_.idle_seconds_)) {
      state_.lines_.push_back(*note);
    }
  }

 private:
  WaitState& state_;
  std::size_t source_;
};

// Equal times count as a clash: with an idle time of 600, a display time of 600 gives the note and
// 601 does not. Zero or less gives none.
std::optional<std::string> DisplayBlankingNote(std::int64_t display_seconds, std::int64_t idle_seconds) {
  if (display_seconds <= 0 || display_seconds > idle_seconds) return std::nullopt;
  return "nupika: the X server blanks the screen by itself after " + std::to_string(display_seconds) +
         " s without input (xset s), which ends the saver; 'xset s off', or a time longer than " +
         std::to_string(idle_seconds) + " s, gives the pet its time";
}

// Each Report keeps a reference to this state and its own source number, so the state must stay in
// place while reports are in use.
WaitState::WaitState(std::size_t sources, std::int64_t idle_seconds) : facts_(sources), idle_seconds_(idle_seconds) {
  for (std::size_t i = 0; i < sources; ++i) reports_.push_back(std::make_unique<Report>(*this, i));
}

// Defined here because destroying facts_ needs the full SourceFacts type.
WaitState::~WaitState() = default;

WaitReport& WaitState::ReportFor(std::size_t source) { return *reports_.at(source); }

// One source is enough to inhibit, to name another host or to be lost, and a requested stop counts
// as lost. Idleness comes from the shared spell, not from the sources' own flags, so that a
// started saver can use it up.
WaitFacts WaitState::Facts() const {
  WaitFacts facts;
  facts.idle = idle_spell_open_;
  facts.saver_running = saver_running_;
  facts.lost = stop_;
  for (const SourceFacts& source : facts_) {
    facts.inhibited = facts.inhibited || source.inhibited;
    facts.other_host = facts.other_host || !source.other_host.empty();
    facts.lost = facts.lost || source.lost.has_value();
  }
  return facts;
}

std::string WaitState::OtherHost() const {
  for (const SourceFacts& source : facts_) {
    if (!source.other_host.empty()) return source.other_host;
  }
  return {};
}

// Empty when no source gave a reason, as after a plain stop; RunWaiting then ends with status 0
// instead of 1.
std::string WaitState::LostWhy() const {
  for (const SourceFacts& source : facts_) {
    if (source.lost && !source.lost->empty()) return *source.lost;
  }
  return {};
}

bool WaitState::SourceGone(std::size_t source) const {
  return facts_.at(source).lost.has_value() || facts_.at(source).dropped;
}

// Leaves the list empty, so each line is said once.
std::vector<std::string> WaitState::TakeLines() { return std::exchange(lines_, {}); }

void WaitState::SaverStarted() {
  // Uses up the spell. When the saver ends with the user still away, nothing restarts it until a
  // source reports activity and then idleness again.
  idle_spell_open_ = false;
  saver_running_ = true;
}

void WaitState::SaverEnded() { saver_running_ = false; }

void WaitState::Stop() { stop_ = true; }

namespace {

std::string StandDownLine(const std::string& host) {
  return "nupika: " + host + " already runs a screen saver for this session; nupika --idle leaves it to " + host +
         " and ends";
}

}  // namespace

int RunWaiting(WaitingSystem& system, const IdleTime& idle) {
  // Taken before any source is connected, so a second waiter ends without touching them.
  if (!system.TakeWaitingLock()) {
    system.Say("nupika: another nupika --idle already waits for this session; this one ends");
    return 0;
  }
  std::vector<std::string> notes;
  std::vector<std::unique_ptr<WaitSource>> sources = system.ConnectSources(idle.seconds * 1000, notes);
  for (const std::string& note : notes) system.Say("nupika: " + note);
  if (sources.empty()) {
    system.Say(
        "nupika: this session tells no idle time (no X server or Wayland compositor to ask); "
        "nupika --idle ends");
    return 1;
  }
  WaitState state(sources.size(), idle.seconds);
  for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->Start(state.ReportFor(i));
  // Start may already have reported something, and the first Sleep could hold those lines back for
  // long.
  for (const std::string& line : state.TakeLines()) system.Say(line);
  // A failure is said once, until a saver runs and ends well again.
  bool failure_said = false;
  for (;;) {
    switch (NextStep(state.Facts())) {
      case WaitStep::End: {
        system.StopSaver();
        const std::string why = state.LostWhy();
        if (why.empty()) return 0;
        system.Say("nupika: " + why + "; nupika --idle ends");
        return 1;
      }
      case WaitStep::StandDown:
        system.Say(StandDownLine(state.OtherHost()));
        return 0;
      case WaitStep::StartSaver: {
        std::string why;
        const bool started = system.StartSaver(why);
        // Marked as started even on failure, to close the spell; otherwise NextStep would ask for
        // the same start again at once, in an endless loop. SaverEnded then takes back only the
        // running mark.
        state.SaverStarted();
        if (!started) {
          state.SaverEnded();
          if (!failure_said)
            system.Say("nupika: the saver could not be started (" + why + "); waiting for the next idle time");
          failure_said = true;
        }
        break;
      }
      case WaitStep::Sleep: {
        std::vector<WaitSource*> live;
        // Maps positions in `live` back to source numbers. With source 0 of two gone, live[0] is
        // source 1 and place[0] is 1, so a ready 0 dispatches source 1.
        std::vector<std::size_t> place;
        for (std::size_t i = 0; i < sources.size(); ++i) {
          if (state.SourceGone(i)) continue;
          live.push_back(sources[i].get());
          place.push_back(i);
        }
        const Wakeup wakeup = system.Sleep(live);
        for (const std::size_t ready : wakeup.ready) {
          if (ready < place.size()) sources[place[ready]]->Dispatch(state.ReportFor(place[ready]));
        }
        if (wakeup.saver_ended) {
          state.SaverEnded();
          if (wakeup.saver_failed && !failure_said) {
            system.Say("nupika: the saver ended without showing; waiting for the next idle time");
            failure_said = true;
          } else if (!wakeup.saver_failed) {
            failure_said = false;
          }
        }
        // Only sets the mark; the next round's NextStep turns it into End, which also stops a
        // running saver.
        if (wakeup.stop) state.Stop();
        for (const std::string& line : state.TakeLines()) system.Say(line);
        break;
      }
    }
  }
}

IdleTime ReadIdleTime(Runtime& runtime, WaitingSystem& system) {
  const SettingsReader settings(runtime);
  const IdleTime idle = IdleTimeFromText(settings.Read(kIdleSection, kIdleKey));
  // A bad setting does not prevent the wait: the user is told the text, where it stands and the
  // allowed range, and the default time applies.
  if (idle.complaint) {
    system.Say("nupika: the idle time " + *idle.complaint + " (\"" + kIdleKey + "\" in [" + kIdleSection + "] of " +
               settings.File() + ", 1 to " + std::to_string(kLongestIdleSeconds) + "); waiting " +
               std::to_string(kDefaultIdleSeconds) + " seconds");
  }
  return idle;
}

}  // namespace nupika
