// What the tests ask of KWin, which offers neither the screen copy grim
// uses nor virtual keyboards:
//   kwin_probe shot PATH   the active screen through KWin's ScreenShot2
//                          service (KWin run with its permission checks
//                          off), written to PATH as "P6" PPM
//   kwin_probe key         presses and releases a key (A) through KWin's
//                          fake input protocol
// Exits 1 where KWin does not answer.
#include <linux/input-event-codes.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kde-fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fake_input =
        static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}
const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, std::uint32_t) {}};

int Key() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!fake_input) {
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "nupika tests", "a key for the saver");
  org_kde_kwin_fake_input_keyboard_key(fake_input, KEY_A, WL_KEYBOARD_KEY_STATE_PRESSED);
  wl_display_roundtrip(display);
  org_kde_kwin_fake_input_keyboard_key(fake_input, KEY_A, WL_KEYBOARD_KEY_STATE_RELEASED);
  wl_display_roundtrip(display);
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}

// One of the a{sv} answer's unsigned values.
bool ReadResults(sd_bus_message* reply, std::uint32_t& width, std::uint32_t& height, std::uint32_t& stride,
                 std::uint32_t& format) {
  if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return false;
  while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(reply, "s", &key);
    std::uint32_t* target = nullptr;
    if (std::strcmp(key, "width") == 0) target = &width;
    if (std::strcmp(key, "height") == 0) target = &height;
    if (std::strcmp(key, "stride") == 0) target = &stride;
    if (std::strcmp(key, "format") == 0) target = &format;
    if (target && sd_bus_message_enter_container(reply, 'v', "u") >= 0) {
      sd_bus_message_read(reply, "u", target);
      sd_bus_message_exit_container(reply);
    } else {
      sd_bus_message_skip(reply, "v");
    }
    sd_bus_message_exit_container(reply);
  }
  return true;
}

// The bus objects of one call, let go of at every way out.
struct Call {
  sd_bus* bus = nullptr;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  ~Call() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
  }
};

int Shot(const char* path) {
  Call c;
  if (sd_bus_open_user(&c.bus) < 0) return 1;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 1;
  sd_bus_message_new_method_call(c.bus, &c.call, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                 "org.kde.KWin.ScreenShot2", "CaptureActiveScreen");
  sd_bus_message_open_container(c.call, 'a', "{sv}");
  sd_bus_message_close_container(c.call);
  sd_bus_message_append(c.call, "h", pipe_ends[1]);
  if (sd_bus_call(c.bus, c.call, 10 * 1000000, &c.error, &c.reply) < 0) {
    std::fprintf(stderr, "ScreenShot2: %s\n", c.error.message ? c.error.message : "no answer");
    return 1;
  }
  close(pipe_ends[1]);
  std::uint32_t width = 0, height = 0, stride = 0, format = 0;
  if (!ReadResults(c.reply, width, height, stride, format) || !width || !height || stride < width * 4) return 1;
  std::vector<unsigned char> data(static_cast<std::size_t>(stride) * height);
  std::size_t have = 0;
  while (have < data.size()) {
    const ssize_t got = read(pipe_ends[0], data.data() + have, data.size() - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  close(pipe_ends[0]);
  if (have < data.size()) return 1;
  // QImage's 32-bit formats, as little-endian words: blue, green, red, alpha.
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%u %u\n255\n", width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &data[static_cast<std::size_t>(y) * stride + x * 4];
      const unsigned char rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  std::fclose(out);
  std::printf("%u %u %u\n", width, height, format);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "shot") return Shot(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "key") return Key();
  std::fputs("usage: kwin_probe shot PATH | key\n", stderr);
  return 2;
}
