// What the environment of a Linux start says of the desktop session: the
// displays it names, each as the environment holds it (unset: nothing).
// The rules that read them are in startup/display_choice.h.
#pragma once

#include <optional>
#include <string>

namespace nupika {

struct SessionFacts {
  std::optional<std::string> x11_display;      // DISPLAY
  std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
  std::optional<std::string> wayland_socket;   // WAYLAND_SOCKET, a connection handed over
};

// How long a compositor has to answer the saver's first requests before the
// start goes on without it: one that takes connections and never answers
// must not hold the saver (and the daemon that started it) for ever.
inline constexpr int kCompositorAnswerMs = 1000;

}  // namespace nupika
