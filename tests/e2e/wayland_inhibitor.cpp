// A Wayland client that keeps the screen on as a video player does: a
// small window of its own with an idle inhibitor
// (zwp_idle_inhibit_manager_v1) on its surface. Prints "held" once the
// window is shown with the inhibitor on it, and holds it until standard
// input closes (or "release" comes, after which it stays shown without
// one). Exits 1 when the compositor offers no inhibitor or no xdg shell.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wm_base = nullptr;
zwp_idle_inhibit_manager_v1* inhibit_manager = nullptr;
bool configured = false;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    inhibit_manager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}
const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, std::uint32_t) {}};
const xdg_wm_base_listener kWmBase = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
const xdg_surface_listener kXdgSurface = {[](void*, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  configured = true;
}};
const xdg_toplevel_listener kToplevel = {
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}, [](void*, xdg_toplevel*) {},
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {}, [](void*, xdg_toplevel*, wl_array*) {}};

// A grey buffer of w x h.
wl_buffer* Buffer(int w, int h) {
  const int stride = w * 4, size = stride * h;
  const int fd = memfd_create("inhibitor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  std::memset(pixels, 0x80, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!compositor || !shm || !wm_base || !inhibit_manager) return 1;
  xdg_wm_base_add_listener(wm_base, &kWmBase, nullptr);
  wl_surface* surface = wl_compositor_create_surface(compositor);
  xdg_surface* xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
  xdg_surface_add_listener(xdg, &kXdgSurface, nullptr);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
  xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
  xdg_toplevel_set_title(toplevel, "player");
  wl_surface_commit(surface);
  while (!configured && wl_display_dispatch(display) >= 0) {
  }
  zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibit_manager, surface);
  wl_surface_attach(surface, Buffer(200, 150), 0, 0);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  std::puts("held");
  std::fflush(stdout);
  // The window's events answered meanwhile (pings), until input ends.
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "release" && inhibitor) {
      zwp_idle_inhibitor_v1_destroy(inhibitor);
      inhibitor = nullptr;
      wl_display_roundtrip(display);
      std::puts("released");
      std::fflush(stdout);
    }
    wl_display_dispatch_pending(display);
    wl_display_flush(display);
  }
  return 0;
}
