// What drawing at the saver's pace costs any Wayland client and its
// compositor on this machine: a bare client with one full-output overlay
// surface (as the saver's) that, every 70 ms, fills the same 100 x 100 area
// of its next free buffer, damages and commits just that area. Nothing
// else: no rules, no pictures, no text, no frame callbacks. Runs until it is
// killed; the benchmark reads its CPU time and the compositor's beside the
// saver's.
//   wayland_floor
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// Null until the registry's events are handled; main gives up if one of the three is still null
// then.
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
zwlr_layer_shell_v1* shell = nullptr;
int width = 0, height = 0;
std::uint32_t configure_serial = 0;
bool configured = false;

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  // Set when the buffer is committed, cleared by the compositor's release; in between the
  // compositor may still read the pixels, so they must not be written.
  bool busy = false;
};

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (!std::strcmp(interface, wl_compositor_interface.name)) {
    // Version 4 is the first with wl_surface_damage_buffer, which main uses.
    compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  } else if (!std::strcmp(interface, wl_shm_interface.name)) {
    shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  } else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
    shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
  }
  (void)version;
}
const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, std::uint32_t) {}};

const zwlr_layer_surface_v1_listener kLayer = {
    [](void*, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      configure_serial = serial;
      configured = true;
    },
    [](void*, zwlr_layer_surface_v1*) { _exit(0); },
};

const wl_buffer_listener kRelease = {[](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};

// Needs the size from the first configure: at 1920 x 1080 it maps 8,294,400 bytes. The listener
// keeps the address of b, so b must not move afterwards.
bool Make(Buffer& b) {
  const int fd = memfd_create("floor", MFD_CLOEXEC);
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
  b.pixels = static_cast<std::uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  // The buffer and the mapping each keep the memory alive, so neither the pool nor the descriptor
  // is needed any more.
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(b.buffer, &kRelease, &b);
  return b.pixels != MAP_FAILED;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 2;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  // Waits until the server has announced its globals, so Global has run for each of them.
  wl_display_roundtrip(display);
  if (!compositor || !shm || !shell) return 2;
  wl_surface* surface = wl_compositor_create_surface(compositor);
  zwlr_layer_surface_v1* layer =
      zwlr_layer_shell_v1_get_layer_surface(shell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "floor");
  // All four edges (1 + 2 + 4 + 8). With no size requested, this lets the compositor choose the
  // full extent; the zone of -1 ignores space reserved by panels.
  zwlr_layer_surface_v1_set_anchor(layer, 15);
  zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
  zwlr_layer_surface_v1_add_listener(layer, &kLayer, nullptr);
  // A commit without a buffer asks for the first configure; attaching a buffer before that is a
  // protocol error.
  wl_surface_commit(surface);
  while (!configured) {
    if (wl_display_dispatch(display) < 0) return 2;
  }
  Buffer buffers[2];
  for (Buffer& b : buffers) {
    if (!Make(b)) return 2;
  }
  wl_surface_attach(surface, buffers[0].buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  buffers[0].busy = true;
  wl_display_flush(display);

  const int x = width / 2, y = height / 4;
  std::uint32_t colour = 0xc08060;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    // The deadline is absolute, so drawing time does not add to the interval. From 950,000,000 ns
    // the sum is 1,020,000,000, carried to the next second and 20,000,000.
    next.tv_nsec += 70'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    if (wl_display_dispatch_pending(display) < 0) return 0;
    // What came in meanwhile (the releases), without waiting.
    if (wl_display_prepare_read(display) == 0) {
      wl_display_flush(display);
      pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
      // A zero timeout only looks. After a successful prepare_read the read must be either done or
      // cancelled, as each branch does.
      if (poll(&fd, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) return 0;
      } else {
        wl_display_cancel_read(display);
      }
      wl_display_dispatch_pending(display);
    }
    // With both buffers still held, this tick draws nothing and the loop waits for the next
    // deadline.
    Buffer* b = !buffers[0].busy ? &buffers[0] : !buffers[1].busy ? &buffers[1] : nullptr;
    if (!b) continue;
    // Flips between 0xc08060 and 0xd09070, so successive frames differ.
    colour ^= 0x101010;
    for (int row = y; row < y + 100; ++row) {
      for (int col = x; col < x + 100; ++col) b->pixels[static_cast<std::size_t>(row) * width + col] = colour;
    }
    wl_surface_attach(surface, b->buffer, 0, 0);
    // This damage suffices because the rest of both buffers stays at the zeros of a new memfd.
    wl_surface_damage_buffer(surface, x, y, 100, 100);
    wl_surface_commit(surface);
    b->busy = true;
    if (wl_display_flush(display) < 0) return 0;
  }
}
