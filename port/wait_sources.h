// What the waiting mode waits on, and the system services it runs with: the
// interface between its rules (idle/idle_wait.h) and the system pieces that
// watch the session (platform/posix, the X11 and Wayland idle sources, the
// session bus).
//
// A source is anything the waiting process sleeps on: a connection to the X
// server, the compositor or the session bus. It hands out a descriptor to
// wait on (and, where its library keeps timers, a deadline); when the
// descriptor is ready or the deadline has passed, Dispatch reads what came
// and reports each change of the source's facts through its WaitReport:
//   - an idle source reports Idle(true) once the session has been idle for
//     the user's time, and Idle(false) when input comes again;
//   - an inhibit source reports Inhibited(true) while some client asks that
//     the screen stay on (a video playing), Inhibited(false) once none does;
//   - a host watcher reports OtherHost(name) while another saver host runs
//     for this session, OtherHost("") once it has gone;
//   - any source reports Lost(why) when its server has gone and the waiting
//     cannot go on without it (the X server or the compositor): the waiting
//     ends; and Dropped(why) when it has gone but the waiting goes on
//     without it (a session bus that left): its facts are forgotten.
//   After either, its descriptor is not waited on again.
// One source may play several of these parts (the X11 source is the idle
// source and the XScreenSaver watcher on one connection). Each source has a
// report of its own, so that two inhibit sources never undo each other.
//
// Plugging in a new source: write a WaitSource whose constructor connects
// (or a maker that gives nothing where its server is missing, with a line
// saying why), and give its maker to the system (posix::Waiting in
// platform/posix/waiting.h takes the idle makers, tried in order until one
// connects, and the other makers, all of which are asked). Nothing else
// changes: the rules see only the facts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nupika {

class WaitReport {
 public:
  virtual ~WaitReport() = default;
  virtual void Idle(bool idle) = 0;
  virtual void Inhibited(bool inhibited) = 0;
  // The other host's name as a user knows it ("XScreenSaver"); "" for none.
  virtual void OtherHost(const std::string& host) = 0;
  virtual void Lost(const std::string& why) = 0;
  virtual void Dropped(const std::string& why) = 0;
  // The display blanks the screen by itself after this many seconds
  // without input (the X server's own screen saver, `xset s`); 0 for never.
  // Its coming on ends the saver, so that a locker started then gets the
  // screen.
  virtual void DisplayBlanksAfter(std::int64_t seconds) = 0;
};

class WaitSource {
 public:
  // What the descriptor is waited for: reading, and writing where the
  // source has output the system would not take at once.
  enum Interest : unsigned { kRead = 1, kWrite = 2 };

  virtual ~WaitSource() = default;
  // The descriptor to wait on; -1 for a source with only a deadline.
  virtual int Fd() const = 0;
  virtual unsigned Interests() const { return kRead; }
  // When Dispatch is due even with nothing to read, in milliseconds on the
  // monotonic clock; nothing for never.
  virtual std::optional<std::int64_t> DeadlineMs() const { return std::nullopt; }
  // Reports the facts as they stand at the start, before the first sleep.
  virtual void Start(WaitReport& report) = 0;
  // Reads what is ready and reports each change; never blocks.
  virtual void Dispatch(WaitReport& report) = 0;
  // Sends what the source has queued, just before the process sleeps.
  virtual void Flush() {}
};

// What ended a sleep.
struct Wakeup {
  std::vector<std::size_t> ready;  // the sources (by place) to dispatch
  bool saver_ended = false;        // the saver process this one started has ended
  bool saver_failed = false;       // ... and it failed: it could not show (not a plain end)
  bool stop = false;               // the process was asked to end (the session ends)
};

// The system the waiting mode runs on; nothing where it is not served
// (Windows: its own idle rules start the saver).
class WaitingSystem {
 public:
  virtual ~WaitingSystem() = default;
  // Takes this session's waiting lock and keeps it: false where another
  // waiting process of this program holds it.
  virtual bool TakeWaitingLock() = 0;
  // The session's sources for an idle time of `idle_ms`: the idle source
  // first, then every other one that could be had. Empty where no idle
  // source can be had. `notes` gets a line for each that could not, and why.
  virtual std::vector<std::unique_ptr<WaitSource>> ConnectSources(std::int64_t idle_ms,
                                                                  std::vector<std::string>& notes) = 0;
  // Sleeps until a source is ready or due, the saver ends or the process
  // is asked to end; flushes every source first. No timeout otherwise.
  virtual Wakeup Sleep(const std::vector<WaitSource*>& sources) = 0;
  // Starts the saver as its own process, as "/s" starts it; false with
  // `why` where it could not be started at all.
  virtual bool StartSaver(std::string& why) = 0;
  // Ends the saver process, if one runs, and waits until it has gone.
  virtual void StopSaver() = 0;
  // One line for the user (stderr: a terminal, or the session's log).
  virtual void Say(const std::string& line) = 0;
  // Ends the process with this exit status.
  [[noreturn]] virtual void EndProcess(int status) = 0;
};

}  // namespace nupika
