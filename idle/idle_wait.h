// The waiting mode's rules: what the waiting process does from the facts
// its sources report, the user's idle time, and the procedure that waits,
// runs the saver and waits again. The system pieces are behind
// WaitingSystem (port/wait_sources.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime.h"
#include "wait_sources.h"

namespace nupika {

// What the waiting process knows at a moment.
struct WaitFacts {
  // The session has been idle for the user's time, and no saver has been
  // started for this idle spell yet (input starts a new spell): a saver
  // that ends, or fails, without input is not started again.
  bool idle = false;
  bool inhibited = false;      // some client asks that the screen stay on
  bool other_host = false;     // another saver host runs for this session
  bool saver_running = false;  // the saver this process started still runs
  bool lost = false;           // the display is gone, or the session ends
};

enum class WaitStep {
  Sleep,       // nothing to do until a source, the saver or a signal wakes it
  StartSaver,  // the saver is due
  StandDown,   // another host serves the session: end, leaving it to that host
  End,         // the display is gone or the session ends: end, with no saver left
};

WaitStep NextStep(const WaitFacts& facts);

// Where the idle time is set: this key of the settings file, in seconds.
inline constexpr const char* kIdleSection = "idle";
inline constexpr const char* kIdleKey = "seconds";
inline constexpr std::int64_t kDefaultIdleSeconds = 600;
// A day: longer is no idle time a desktop ends at.
inline constexpr std::int64_t kLongestIdleSeconds = 24 * 60 * 60;

struct IdleTime {
  std::int64_t seconds = kDefaultIdleSeconds;
  // Why the text was not taken, where it was not; the default is used.
  std::optional<std::string> complaint;
};

// The idle time a key's text gives: a whole number of seconds from 1 to
// kLongestIdleSeconds, digits only; an empty text (a missing key) is the
// default without a word; anything else the default with a complaint.
IdleTime IdleTimeFromText(std::string_view text);

// The line for the user where the display's own blanking, after
// `display_seconds` without input (0: never), comes before or with the
// saver's idle time and so takes the saver's place; nothing otherwise.
std::optional<std::string> DisplayBlankingNote(std::int64_t display_seconds, std::int64_t idle_seconds);

// The facts as the sources and the saver report them, one report per source.
class WaitState {
 public:
  explicit WaitState(std::size_t sources, std::int64_t idle_seconds = kDefaultIdleSeconds);
  ~WaitState();
  WaitReport& ReportFor(std::size_t source);
  WaitFacts Facts() const;
  // The other host's name, and why the display was lost ("" for a plain
  // end of the session).
  std::string OtherHost() const;
  std::string LostWhy() const;
  // The source is no longer waited on (lost or dropped).
  bool SourceGone(std::size_t source) const;
  // The lines for the user that the reports have left, taken once.
  std::vector<std::string> TakeLines();

  void SaverStarted();
  void SaverEnded();
  void Stop();

 private:
  struct SourceFacts;
  class Report;
  std::vector<SourceFacts> facts_;
  std::vector<std::unique_ptr<Report>> reports_;
  bool idle_spell_open_ = false;
  bool saver_running_ = false;
  bool stop_ = false;
  std::vector<std::string> lines_;
  std::int64_t idle_seconds_;
};

// The waiting mode: waits for the idle time, runs the saver, waits again,
// until the display is gone or the session ends. Gives the process's exit
// status.
int RunWaiting(WaitingSystem& system, const IdleTime& idle);

// The idle time as the settings file sets it, with a line for the user
// where it was not taken.
IdleTime ReadIdleTime(Runtime& runtime, WaitingSystem& system);

}  // namespace nupika
