#include <gtest/gtest.h>

#include <memory>

#include "display_choice.h"
#include "fake_runtime.h"

namespace nupika {
namespace {

using testing::FakeRuntime;

// A session that names a compositor (wayland: WAYLAND_DISPLAY) or none.
SessionFacts Session(bool wayland) {
  SessionFacts session;
  session.x11_display = ":0";
  if (wayland) session.wayland_display = "wayland-1";
  return session;
}

TEST(TriesWayland, OnlyTheSaverInItsOwnWindowInAWaylandSession) {
  const SaverHostFacts x11{true, std::nullopt};
  const SaverHostFacts daemon_window{true, std::string("0x2a00007")};
  struct Case {
    const char* text;
    SaverHostFacts host;
    bool wayland_session;
    bool tries;
  };
  const Case cases[] = {
      {"/s", x11, true, true},
      {"/S", x11, true, true},
      // No compositor named: X11 alone, with no look for a default socket.
      {"/s", x11, false, false},
      // The dialog and a daemon's window are X11's.
      {"/c", x11, true, false},
      {"/c:1234", x11, true, false},
      {"-root", x11, true, false},
      {"-window-id 0x2a00007", x11, true, false},
      {"", daemon_window, true, false},
      {"", x11, true, false},
      {"/s1", x11, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TriesWayland(c.text, c.host, Session(c.wayland_session)), c.tries)
        << '"' << c.text << "\" wayland session " << c.wayland_session;
  }
}

TEST(TriesWayland, ASessionNamesACompositorByADisplayOrAHandedOverSocket) {
  struct Case {
    std::optional<std::string> display, socket;
    bool tries;
  };
  const Case cases[] = {
      {"wayland-0", std::nullopt, true},
      {std::nullopt, "5", true},
      {"", "5", true},
      {"wayland-0", "", true},
      // Set but empty names nothing.
      {"", std::nullopt, false},
      {"", "", false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SessionFacts session;
    session.wayland_display = c.display;
    session.wayland_socket = c.socket;
    EXPECT_EQ(TriesWayland("/s", SaverHostFacts{true, std::nullopt}, session), c.tries)
        << c.display.value_or("(unset)") << ' ' << c.socket.value_or("(unset)");
  }
}

// The compositor's runtime, which the procedure ends with itself: what it
// showed is counted outside.
class CompositorRuntime final : public FakeRuntime {
 public:
  explicit CompositorRuntime(int& shown) : shown_(shown) {}
  using FakeRuntime::ShowModal;
  void ShowModal(SaverForm& form) override {
    ++shown_;
    FakeRuntime::ShowModal(form);
  }

 private:
  int& shown_;
};

TEST(MainProcedureOnChosenDisplay, TheCompositorShowsTheSaverWhereItIsTriedAndAnswers) {
  struct Case {
    const char* text;
    bool wayland_session;
    bool compositor_answers;
    bool connect_tried;
    bool shown_on_wayland;
  };
  const Case cases[] = {
      {"/s", true, true, true, true},
      // Silent, or lacking what the saver needs: X11 shows it.
      {"/s", true, false, true, false},
      // Never tried: no connection is made at all.
      {"/s", false, true, false, false},
      {"/c", true, true, false, false},
      {"-root", true, true, false, false},
  };
  for (const Case& c : cases) {
    FakeRuntime x11;
    x11.command_text = c.text;
    int shown_on_wayland = 0;
    bool tried = false;
    MainProcedureOnChosenDisplay(x11, Session(c.wayland_session), [&]() -> std::unique_ptr<Runtime> {
      tried = true;
      if (!c.compositor_answers) return nullptr;
      auto runtime = std::make_unique<CompositorRuntime>(shown_on_wayland);
      runtime->command_text = c.text;
      return runtime;
    });
    EXPECT_EQ(tried, c.connect_tried) << c.text;
    EXPECT_EQ(shown_on_wayland, c.shown_on_wayland ? 1 : 0) << c.text;
    EXPECT_EQ(x11.modal_shown + x11.hosted_shown, c.shown_on_wayland ? 0 : 1) << c.text;
  }
}

TEST(SaverDisplayName, TheDisplayTheSessionNamesOrTheLibrarysOwn) {
  struct Case {
    SaverDisplay display;
    std::optional<std::string> x11, wayland;
    const char* name;
  };
  const Case cases[] = {
      {SaverDisplay::X11, ":1", "wayland-1", ":1"},
      {SaverDisplay::X11, "localhost:10.0", std::nullopt, "localhost:10.0"},
      // No display named: the one lock of no display.
      {SaverDisplay::X11, std::nullopt, "wayland-1", ""},
      {SaverDisplay::Wayland, ":1", "wayland-1", "wayland-1"},
      {SaverDisplay::Wayland, std::nullopt, "/run/user/1000/wayland-2", "/run/user/1000/wayland-2"},
      // Unset or empty (a socket handed over): what the library connects to.
      {SaverDisplay::Wayland, ":1", std::nullopt, "wayland-0"},
      {SaverDisplay::Wayland, ":1", "", "wayland-0"},
  };
  for (const Case& c : cases) {
    SessionFacts session;
    session.x11_display = c.x11;
    session.wayland_display = c.wayland;
    EXPECT_EQ(SaverDisplayName(c.display, session), c.name) << c.x11.value_or("-") << ' ' << c.wayland.value_or("-");
  }
}

}  // namespace
}  // namespace nupika
