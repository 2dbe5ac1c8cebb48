// Moves and clicks a pointer on a Wayland compositor that offers virtual
// pointers (zwlr_virtual_pointer_manager_v1, as sway does), for the tests:
//   wayland_pointer STEP...   where STEP is one of
//     move X Y W H    to (X, Y) of a W x H desktop (absolute)
//     click [BUTTON]  press and release (default: the left button, 272)
//     wait MS         a pause, the events sent so far delivered first
//     -               from here on, steps from standard input, a line at a
//                     time, each answered "ok" once delivered: the pointer
//                     stays while the test runs, as a mouse would
// Exits 1 when the compositor offers no virtual pointer.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

}  // namespace

int Steps(wl_display* display, zwlr_virtual_pointer_v1* pointer, int argc, char** argv);

int main(int argc, char** argv) {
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
  std::vector<std::string> words(argv + 1, argv + argc);
  const auto run = [&](const std::vector<std::string>& steps) {
    std::vector<char*> args{argv[0]};
    for (const std::string& w : steps) args.push_back(const_cast<char*>(w.c_str()));
    return Steps(display, pointer, static_cast<int>(args.size()), args.data());
  };
  const auto dash = std::find(words.begin(), words.end(), "-");
  const bool interactive = dash != words.end();
  if (interactive) words.erase(dash, words.end());
  if (const int failed = run(words)) return failed;
  if (interactive) {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::vector<std::string> steps;
      for (std::string w; in >> w;) steps.push_back(w);
      if (const int failed = run(steps)) return failed;
      std::cout << "ok" << std::endl;
    }
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}

int Steps(wl_display* display, zwlr_virtual_pointer_v1* pointer, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "move" && i + 4 < argc) {
      const auto value = [&](int k) { return static_cast<std::uint32_t>(std::atoi(argv[i + k])); };
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Millis(), value(1), value(2), value(3), value(4));
      zwlr_virtual_pointer_v1_frame(pointer);
      i += 4;
    } else if (step == "click") {
      std::uint32_t button = BTN_LEFT;
      if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) button = std::atoi(argv[++i]);
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Millis(), button, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (step == "wait" && i + 1 < argc) {
      wl_display_roundtrip(display);
      usleep(static_cast<useconds_t>(std::atoi(argv[++i])) * 1000);
    } else {
      std::fprintf(stderr, "unknown step: %s\n", argv[i]);
      return 2;
    }
  }
  wl_display_roundtrip(display);
  return 0;
}
