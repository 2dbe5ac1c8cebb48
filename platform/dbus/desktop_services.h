// The services of the session bus the waiting mode speaks with: the
// screen-saver interface it serves, the desktops' own inhibit flags and
// GNOME's idle monitor.
#pragma once

#include <cstdint>

namespace nupika::dbus {

inline constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
// Where applications call it: the freedesktop path, and the one KDE's first
// implementation used, which some players still call.
inline constexpr const char* kScreenSaverPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

// Where a desktop serves the screen-saver interface itself, it passes the
// inhibits on to its session or power manager, whose flag is read instead:
// asked at the start and again at each of the signals that tell of a change.
struct DesktopFlag {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;  // (u flags) -> b inhibited
  std::uint32_t idle_bits;
  const char* changes[3];
};
// clang-format off
inline constexpr DesktopFlag kDesktopFlags[] = {
    // GNOME's session manager: the inhibit flag for idle (8); its
    // InhibitedActions property changes with it.
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "IsInhibited", 8,
     {"PropertiesChanged", "InhibitorAdded", "InhibitorRemoved"}},
    // KDE Plasma's power manager: "change screen settings" (4), which the
    // screen locker's screen-saver interface asks for.
    {"org.kde.Solid.PowerManagement.PolicyAgent", "/org/kde/Solid/PowerManagement/PolicyAgent",
     "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition", 4, {"InhibitionsChanged", nullptr, nullptr}},
};
// clang-format on

inline constexpr const char* kIdleMonitorName = "org.gnome.Mutter.IdleMonitor";
inline constexpr const char* kIdleMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";

}  // namespace nupika::dbus
