// The waiting mode's system on Linux: the waiting lock, the sources as the
// makers give them, one poll() over their descriptors and the saver's end
// (no timeout unless a source has a deadline), and the saver as a process
// of its own, this same program started with "/s".
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instance_lock.h"
#include "wait_sources.h"

namespace nupika::posix {

// Makes a source for an idle time of `idle_ms`; nothing where its server is
// not there, with `why` set where the user should hear of it.
using SourceMaker = std::function<std::unique_ptr<WaitSource>(std::int64_t idle_ms, std::string& why)>;

struct SourceMakers {
  // Tried in order until one gives a source: the session's idle source.
  // A desktop's own (GNOME's, on the session bus) goes before the display's.
  std::vector<SourceMaker> idle;
  // Each asked: inhibits, other hosts.
  std::vector<SourceMaker> others;
};

class Waiting final : public WaitingSystem {
 public:
  // `session` names the display whose waiting lock keeps one waiting
  // process there (as InstanceLockName takes it).
  Waiting(std::string session, SourceMakers makers);
  ~Waiting() override;

  bool TakeWaitingLock() override;
  std::vector<std::unique_ptr<WaitSource>> ConnectSources(std::int64_t idle_ms,
                                                          std::vector<std::string>& notes) override;
  Wakeup Sleep(const std::vector<WaitSource*>& sources) override;
  bool StartSaver(std::string& why) override;
  void StopSaver() override;
  void Say(const std::string& line) override;
  [[noreturn]] void EndProcess(int status) override;

 private:
  std::string session_;
  SourceMakers makers_;
  InstanceLock lock_;
  int signals_ = -1;  // signalfd: the saver's end, and the session's
  pid_t saver_ = -1;
  bool settled_ = false;  // the start's pages given back, at the first sleep
};

}  // namespace nupika::posix
