// The session-bus side of the waiting mode against a real dbus-daemon,
// started by each test: clients made here call it through the bus, and a
// test's own connections stand in for the session manager and other hosts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "session_bus.h"
#include "unit/temp_files.h"

namespace nupika::dbus {
namespace {

using Clock = std::chrono::steady_clock;

// A private dbus-daemon for one test, its address in DBUS_SESSION_BUS_ADDRESS.
class Daemon {
 public:
  Daemon() {
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int quiet = open("/dev/null", O_WRONLY);  // its notes on limits it may not raise
      dup2(quiet, 2);
      close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr);
      _exit(127);
    }
    close(out[1]);
    char line[512];
    FILE* in = fdopen(out[0], "r");
    if (!fgets(line, sizeof line, in)) std::abort();
    fclose(in);
    address_ = line;
    address_.erase(address_.find_last_not_of("\n") + 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~Daemon() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

struct Facts : SessionBusEvents {
  int inhibited_changes = 0, monitor_changes = 0, host_changes = 0, lost = 0;
  void InhibitedChanged() override { ++inhibited_changes; }
  void IdleMonitorChanged() override { ++monitor_changes; }
  void SaverHostChanged() override { ++host_changes; }
  void BusLost() override { ++lost; }
};

// A connection of the test's own: a player holding inhibits, the session
// manager, another saver host.
class Peer {
 public:
  Peer() {
    if (sd_bus_open_user(&bus_) < 0) std::abort();
  }
  ~Peer() { Leave(); }
  void Leave() {
    if (bus_) sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
  }
  sd_bus* bus() { return bus_; }

 private:
  sd_bus* bus_ = nullptr;
};

// A desktop's manager keeping an inhibited flag, as GNOME's session manager
// and KDE's power manager do: `method`(u bits) answers whether any of the
// bits is held, and the bits are also the property InhibitedActions.
class FlagService {
 public:
  FlagService(Peer& peer, const char* name, const char* path, const char* method, std::uint32_t held)
      : held_(held),
        vtable_{SD_BUS_VTABLE_START(0), SD_BUS_METHOD(method, "u", "b", Answer, 0),
                SD_BUS_PROPERTY("InhibitedActions", "u", nullptr, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
                SD_BUS_VTABLE_END} {
    if (sd_bus_add_object_vtable(peer.bus(), nullptr, path, name, vtable_, &held_) < 0 ||
        sd_bus_request_name(peer.bus(), name, 0) < 0)
      std::abort();
  }
  void Hold(std::uint32_t bits) { held_ = bits; }

 private:
  static int Answer(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::uint32_t asked = 0;
    sd_bus_message_read(m, "u", &asked);
    return sd_bus_reply_method_return(m, "b", (*static_cast<std::uint32_t*>(userdata) & asked) != 0);
  }
  std::uint32_t held_;
  sd_bus_vtable vtable_[4];
};

class SessionBusTest : public ::testing::Test {
 protected:
  // The saver's side connects, once the test has set the bus up for it.
  void Start() {
    saver_ = SessionBus::Connect(facts_, why_);
    ASSERT_TRUE(saver_) << why_;
    // The peers answer from this same thread: the start is pumped here.
    ASSERT_TRUE(PumpUntil([&] { return saver_->Settled(); }));
  }

  // Runs the saver's side and every peer's until `done` holds (at most 5 s).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (Clock::now() > until) return false;
      std::vector<pollfd> fds;
      if (saver_->Open()) fds.push_back({saver_->Fd(), saver_->PollEvents(), 0});
      for (Peer* peer : peers_)
        if (peer->bus())
          fds.push_back({sd_bus_get_fd(peer->bus()), static_cast<short>(sd_bus_get_events(peer->bus())), 0});
      ::poll(fds.data(), fds.size(), 20);
      saver_->Dispatch();
      for (Peer* peer : peers_)
        if (peer->bus())
          while (sd_bus_process(peer->bus(), nullptr) > 0) {
          }
    }
    return true;
  }

  // A call from `peer` to the saver's screen-saver interface; its reply.
  struct Reply {
    bool done = false;
    std::string error;
    std::uint32_t cookie = 0;
  };
  Reply CallScreenSaver(Peer& peer, const char* member, const char* path, std::uint32_t cookie = 0,
                        const char* destination = "org.freedesktop.ScreenSaver") {
    Reply reply;
    auto handler = [](sd_bus_message* m, void* userdata, sd_bus_error*) {
      auto& r = *static_cast<Reply*>(userdata);
      r.done = true;
      if (const sd_bus_error* e = sd_bus_message_get_error(m)) r.error = e->name;
      else if (sd_bus_message_has_signature(m, "u")) sd_bus_message_read(m, "u", &r.cookie);
      return 0;
    };
    int r = std::string(member) == "Inhibit"
                ? sd_bus_call_method_async(peer.bus(), nullptr, destination, path, "org.freedesktop.ScreenSaver",
                                           member, handler, &reply, "ss", "a player", "playing a video")
                : sd_bus_call_method_async(peer.bus(), nullptr, destination, path, "org.freedesktop.ScreenSaver",
                                           member, handler, &reply, "u", cookie);
    EXPECT_GE(r, 0);
    EXPECT_TRUE(PumpUntil([&] { return reply.done; })) << member << " unanswered";
    return reply;
  }

  void Own(Peer& peer, const char* name) { ASSERT_GE(sd_bus_request_name(peer.bus(), name, 0), 0) << name; }

  Daemon daemon_;
  Facts facts_;
  std::string why_;
  std::unique_ptr<SessionBus> saver_;
  std::vector<Peer*> peers_;
};

TEST_F(SessionBusTest, AnInhibitHoldsUntilUnInhibitOnEitherPath) {
  Peer player;
  peers_ = {&player};
  Start();
  ASSERT_TRUE(saver_->ServesScreenSaver());
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    SCOPED_TRACE(path);
    const Reply inhibit = CallScreenSaver(player, "Inhibit", path);
    ASSERT_EQ(inhibit.error, "");
    EXPECT_NE(inhibit.cookie, 0u);
    EXPECT_TRUE(saver_->Inhibited());
    EXPECT_EQ(CallScreenSaver(player, "UnInhibit", path, inhibit.cookie).error, "");
    EXPECT_FALSE(saver_->Inhibited());
  }
  EXPECT_EQ(facts_.inhibited_changes, 4);
}

TEST_F(SessionBusTest, APlayerLeavingTheBusEndsItsInhibitsAndNoOneElses) {
  Peer crashing, other;
  peers_ = {&crashing, &other};
  Start();
  ASSERT_TRUE(saver_->ServesScreenSaver());
  CallScreenSaver(crashing, "Inhibit", "/org/freedesktop/ScreenSaver");
  CallScreenSaver(crashing, "Inhibit", "/ScreenSaver");
  const Reply kept = CallScreenSaver(other, "Inhibit", "/ScreenSaver");
  crashing.Leave();
  // The other's inhibit holds; the crashed one's are gone, so the other's
  // release ends the inhibited state.
  EXPECT_EQ(CallScreenSaver(other, "UnInhibit", "/ScreenSaver", kept.cookie).error, "");
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
  // A player that holds the only inhibit and leaves.
  Peer alone;
  peers_ = {&alone};
  CallScreenSaver(alone, "Inhibit", "/ScreenSaver");
  EXPECT_TRUE(saver_->Inhibited());
  alone.Leave();
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
}

TEST_F(SessionBusTest, AnotherClientsCookieIsRefusedAndAnUnknownOneIsNoError) {
  Peer player, other;
  peers_ = {&player, &other};
  Start();
  ASSERT_TRUE(saver_->ServesScreenSaver());
  const Reply held = CallScreenSaver(player, "Inhibit", "/ScreenSaver");
  EXPECT_EQ(CallScreenSaver(other, "UnInhibit", "/ScreenSaver", held.cookie).error,
            "org.freedesktop.DBus.Error.AccessDenied");
  EXPECT_EQ(CallScreenSaver(other, "UnInhibit", "/ScreenSaver", held.cookie + 100).error, "");
  EXPECT_TRUE(saver_->Inhibited());
}

// Where GNOME Shell owns the name, the session manager's flag counts; the
// name becomes ours when its owner goes.
TEST_F(SessionBusTest, WhereAnotherOwnsTheNameTheSessionManagersFlagCounts) {
  Peer shell, session_manager;
  peers_ = {&shell, &session_manager};
  Own(shell, "org.freedesktop.ScreenSaver");
  FlagService flag(session_manager, "org.gnome.SessionManager", "/org/gnome/SessionManager", "IsInhibited", 8);
  Start();
  EXPECT_FALSE(saver_->ServesScreenSaver());
  EXPECT_TRUE(saver_->Inhibited()) << "the flag as the session manager answered at start";
  flag.Hold(1);  // logout inhibited, idle not
  ASSERT_GE(sd_bus_emit_properties_changed(session_manager.bus(), "/org/gnome/SessionManager",
                                           "org.gnome.SessionManager", "InhibitedActions", nullptr),
            0);
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
  flag.Hold(9);
  ASSERT_GE(sd_bus_emit_signal(session_manager.bus(), "/org/gnome/SessionManager", "org.gnome.SessionManager",
                               "InhibitorAdded", "o", "/org/gnome/SessionManager/Inhibitor1"),
            0);
  EXPECT_TRUE(PumpUntil([&] { return saver_->Inhibited(); })) << "an inhibitor added";
  session_manager.Leave();
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); })) << "the session manager gone";
  shell.Leave();
  EXPECT_TRUE(PumpUntil([&] { return saver_->ServesScreenSaver(); })) << "the name free again";
}

// A desktop's own service started after us takes the name; what players
// hold with us still counts until they let go or leave.
TEST_F(SessionBusTest, ADesktopsOwnServiceMayTakeTheNameAndHeldInhibitsStay) {
  Peer player, desktop;
  peers_ = {&player, &desktop};
  Start();
  ASSERT_TRUE(saver_->ServesScreenSaver());
  CallScreenSaver(player, "Inhibit", "/ScreenSaver");
  ASSERT_GE(sd_bus_request_name(desktop.bus(), "org.freedesktop.ScreenSaver", SD_BUS_NAME_REPLACE_EXISTING), 0);
  EXPECT_TRUE(PumpUntil([&] { return !saver_->ServesScreenSaver(); }));
  EXPECT_TRUE(saver_->Inhibited());
  player.Leave();
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
}

// On KDE Plasma the screen locker owns the name and passes the inhibits on
// to the power manager, whose flag counts.
TEST_F(SessionBusTest, OnKdeThePowerManagersFlagCounts) {
  Peer locker, power;
  peers_ = {&locker, &power};
  Own(locker, "org.freedesktop.ScreenSaver");
  const char* path = "/org/kde/Solid/PowerManagement/PolicyAgent";
  const char* interface = "org.kde.Solid.PowerManagement.PolicyAgent";
  FlagService flag(power, interface, path, "HasInhibition", 4);  // "change screen settings"
  Start();
  EXPECT_TRUE(saver_->Inhibited());
  flag.Hold(1);  // only sleep held back
  ASSERT_GE(sd_bus_emit_signal(power.bus(), path, interface, "InhibitionsChanged", "a(ss)as", 0, 1, "chromium"), 0);
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
  flag.Hold(5);
  ASSERT_GE(sd_bus_emit_signal(power.bus(), path, interface, "InhibitionsChanged", "a(ss)as", 1, "mpv", "video", 0), 0);
  EXPECT_TRUE(PumpUntil([&] { return saver_->Inhibited(); }));
  power.Leave();
  EXPECT_TRUE(PumpUntil([&] { return !saver_->Inhibited(); }));
}

TEST_F(SessionBusTest, AnotherSaverHostIsSeenAsItComesAndGoes) {
  Peer mate;
  peers_ = {&mate};
  Own(mate, "org.mate.ScreenSaver");
  Start();
  EXPECT_EQ(saver_->SaverHost(), "mate-screensaver");
  mate.Leave();
  EXPECT_TRUE(PumpUntil([&] { return !saver_->SaverHost(); }));
  Peer xfce;
  peers_ = {&xfce};
  Own(xfce, "org.xfce.ScreenSaver");
  EXPECT_TRUE(PumpUntil([&] { return saver_->SaverHost() == "xfce4-screensaver"; }));
  EXPECT_EQ(facts_.host_changes, 3);
}

TEST_F(SessionBusTest, ABusThatGoesAwayEndsEveryInhibitAndSaysSo) {
  Peer player;
  peers_ = {&player};
  Start();
  CallScreenSaver(player, "Inhibit", "/ScreenSaver");
  ASSERT_TRUE(saver_->Inhibited());
  player.Leave();
  peers_.clear();
  daemon_.Stop();
  EXPECT_TRUE(PumpUntil([&] { return facts_.lost == 1; }));
  EXPECT_FALSE(saver_->Open());
  EXPECT_FALSE(saver_->Inhibited());
  EXPECT_EQ(saver_->Fd(), -1);
}

TEST(SessionBusWithout, NoBusIsNoConnectionAndAReason) {
  nupika::testing::TempFolder runtime;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  Facts facts;
  std::string why;
  EXPECT_EQ(SessionBus::Connect(facts, why), nullptr);
  EXPECT_NE(why, "");
}

// A bus that takes the connection and never answers: the start waits no
// longer than it was given, every fact reads as with no answer, and the end
// does not wait for it.
TEST(SessionBusWithout, ASilentBusHoldsNothingUp) {
  nupika::testing::TempFolder folder;
  const std::string path = folder.File("bus");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  Facts facts;
  std::string why;
  const auto start = Clock::now();
  auto saver = SessionBus::Connect(facts, why);
  ASSERT_TRUE(saver) << why;
  saver->Settle(500);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_FALSE(saver->Inhibited());
  EXPECT_FALSE(saver->ServesScreenSaver());
  EXPECT_FALSE(saver->HasIdleMonitor());
  EXPECT_TRUE(saver->DeadlineMs()) << "a bounded wait is due";
  const auto closing = Clock::now();
  saver.reset();
  EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(500)) << "the end waited for the bus";
  close(listener);
}

}  // namespace
}  // namespace nupika::dbus
