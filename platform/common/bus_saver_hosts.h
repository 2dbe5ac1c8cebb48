// The other screen savers a session may run that show themselves by a name
// on the session bus: where one of them owns its name, it is the session's
// saver host, and the waiting mode does not start a second saver.
#pragma once

#include <array>
#include <string_view>

namespace nupika::idle {

struct BusSaverHost {
  std::string_view bus_name;
  std::string_view program;  // as the user knows it
};

inline constexpr std::array<BusSaverHost, 3> kBusSaverHosts = {{
    {"org.mate.ScreenSaver", "mate-screensaver"},
    {"org.xfce.ScreenSaver", "xfce4-screensaver"},
    {"org.cinnamon.ScreenSaver", "cinnamon-screensaver"},
}};

}  // namespace nupika::idle
