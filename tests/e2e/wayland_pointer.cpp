// Moves and clicks a pointer on a Wayland compositor that offers virtual
// pointers (zwlr_virtual_pointer_manager_v1, as sway does), for the tests.
// Steps come from standard input, a line at a time, each answered "ok" once
// delivered, so the pointer stays while the test runs, as a mouse would:
//   move X Y W H    to (X, Y) of a W x H desktop (absolute)
//   click [BUTTON]  press and release (default: the left button, 272)
// Exits 1 when the compositor offers no virtual pointer, 2 at a step it
// does not know.
#include <linux/input-event-codes.h>
#include <time.h>
#include <wayland-client.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, std::uint32_t) {}};

std::uint32_t Millis() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Sends one line's steps; false at a step it does not know.
bool Steps(zwlr_virtual_pointer_v1* pointer, const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "move" && i + 4 < words.size()) {
      const auto value = [&](std::size_t k) { return static_cast<std::uint32_t>(std::atoi(words[i + k].c_str())); };
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Millis(), value(1), value(2), value(3), value(4));
      zwlr_virtual_pointer_v1_frame(pointer);
      i += 4;
    } else if (words[i] == "click") {
      std::uint32_t button = BTN_LEFT;
      if (i + 1 < words.size() && std::isdigit(static_cast<unsigned char>(words[i + 1][0]))) {
        button = static_cast<std::uint32_t>(std::atoi(words[++i].c_str()));
      }
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else {
      std::fprintf(stderr, "unknown step: %s\n", words[i].c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "the compositor offers no virtual pointer\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!Steps(pointer, words)) return 2;
    wl_display_roundtrip(display);
    std::cout << "ok" << std::endl;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
