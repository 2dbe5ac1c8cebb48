#include "waiting.h"

#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

extern char** environ;

namespace nupika::posix {

namespace {

// The signals the waiting process reads from its descriptor rather than
// dying of: the saver's end, and the session's ending (logout, systemctl
// stop, a terminal's ^C or hang-up), after which no saver may be left.
sigset_t WaitedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Gives back the pages of the program's own code and constants that the
// start touched (the toolkits' and the C++ library's start-up among them):
// the waiting process sleeps for hours and needs a few of them again, which
// come back from the page cache when used. Only the segments that are never
// written, so nothing the loader relocated is lost.
void ReleaseStartupPages() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
          const long page = sysconf(_SC_PAGESIZE);
          const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~static_cast<std::uintptr_t>(page - 1);
          const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
          madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
        return 1;  // the program itself is the first object: the libraries are shared
      },
      nullptr);
}

}  // namespace

Waiting::Waiting(std::string session, SourceMakers makers) : session_(std::move(session)), makers_(std::move(makers)) {
  const sigset_t set = WaitedSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signals_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

Waiting::~Waiting() {
  if (signals_ >= 0) ::close(signals_);
}

bool Waiting::TakeWaitingLock() { return !lock_.SecondCopy(session_, InstanceLock::Make::IfMissing, "idle"); }

std::vector<std::unique_ptr<WaitSource>> Waiting::ConnectSources(std::int64_t idle_ms,
                                                                 std::vector<std::string>& notes) {
  std::vector<std::unique_ptr<WaitSource>> sources;
  for (const SourceMaker& make : makers_.idle) {
    std::string why;
    if (std::unique_ptr<WaitSource> source = make(idle_ms, why)) {
      sources.push_back(std::move(source));
      break;
    }
    if (!why.empty()) notes.push_back(why);
  }
  if (sources.empty()) return sources;
  for (const SourceMaker& make : makers_.others) {
    std::string why;
    if (std::unique_ptr<WaitSource> source = make(idle_ms, why)) sources.push_back(std::move(source));
    else if (!why.empty()) notes.push_back(why);
  }
  return sources;
}

Wakeup Waiting::Sleep(const std::vector<WaitSource*>& sources) {
  if (!settled_) ReleaseStartupPages();
  settled_ = true;
  Wakeup wakeup;
  std::vector<pollfd> fds;
  std::vector<std::size_t> owner;
  std::optional<std::int64_t> deadline;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    WaitSource& source = *sources[i];
    source.Flush();
    if (const auto due = source.DeadlineMs()) deadline = deadline ? std::min(*deadline, *due) : *due;
    if (source.Fd() < 0) continue;
    short events = 0;
    if (source.Interests() & WaitSource::kRead) events |= POLLIN;
    if (source.Interests() & WaitSource::kWrite) events |= POLLOUT;
    fds.push_back({source.Fd(), events, 0});
    owner.push_back(i);
  }
  fds.push_back({signals_, POLLIN, 0});
  int timeout = -1;
  if (deadline) timeout = static_cast<int>(std::clamp<std::int64_t>(*deadline - NowMs(), 0, 24 * 3600 * 1000));
  int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready < 0 && errno != EINTR) {
    wakeup.stop = true;  // nothing left to wait on
    return wakeup;
  }
  std::vector<bool> due(sources.size(), false);
  for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
    if (fds[i].revents) due[owner[i]] = true;
  }
  const std::int64_t now = NowMs();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (const auto at = sources[i]->DeadlineMs(); at && *at <= now) due[i] = true;
    if (due[i]) wakeup.ready.push_back(i);
  }
  if (fds.back().revents) {
    signalfd_siginfo info{};
    while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo != SIGCHLD) wakeup.stop = true;
    }
    int status = 0;
    if (saver_ > 0 && ::waitpid(saver_, &status, WNOHANG) == saver_) {
      saver_ = -1;
      wakeup.saver_ended = true;
      wakeup.saver_failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
  }
  return wakeup;
}

bool Waiting::StartSaver(std::string& why) {
  // This very program, whatever its name on the PATH: the same settings,
  // the same rules and the same single-instance lock as any "/s".
  char program[4096];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    why = "this program's file cannot be found";
    return false;
  }
  std::string path(program, static_cast<std::size_t>(length));
  // Replaced since it started (a package upgrade): the new program at the
  // same place, which is what a start by its name would run too.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = WaitedSignals();
  posix_spawnattr_setsigmask(&attributes, &none);
  // A job started from a script has SIGINT ignored; the saver ends on it.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char name[] = "nupika";
  char saver_switch[] = "/s";
  char* argv[] = {name, saver_switch, nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    why = path + ": " + std::strerror(error);
    return false;
  }
  saver_ = pid;
  return true;
}

void Waiting::StopSaver() {
  if (saver_ <= 0) return;
  ::kill(saver_, SIGTERM);
  // A saver that does not end on the request within two seconds is ended.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(saver_, nullptr, WNOHANG) == saver_) {
      saver_ = -1;
      return;
    }
    ::usleep(10000);
  }
  ::kill(saver_, SIGKILL);
  ::waitpid(saver_, nullptr, 0);
  saver_ = -1;
}

void Waiting::Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void Waiting::EndProcess(int status) {
  StopSaver();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace nupika::posix
