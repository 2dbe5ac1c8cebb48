#include <gtest/gtest.h>

#include "display_choice.h"

namespace nupika {
namespace {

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
    EXPECT_EQ(TriesWayland(c.text, c.host, SessionFacts{c.wayland_session}), c.tries)
        << '"' << c.text << "\" wayland session " << c.wayland_session;
  }
}

}  // namespace
}  // namespace nupika
