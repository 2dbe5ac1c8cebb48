// A surface's pixels in memory shared with the compositor (wl_shm), one
// 32-bit XRGB word a pixel, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "device_scale.h"

struct wl_buffer;
struct wl_shm_pool;
struct wl_shm;

namespace nupika::wayland {

// The padding byte every pixel drawn carries. XRGB8888's X means nothing,
// but weston 10's pixman renderer takes it for alpha: a pixel with 0 there
// shows what lies below (behind a fullscreen window, its black curtain).
// Black left as 0 (fresh memory) shows black there all the same.
inline constexpr std::uint32_t kDrawnPixel = 0xFF000000u;

class ShmBuffer {
 public:
  ShmBuffer() = default;
  ~ShmBuffer() { Drop(); }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  // A new buffer of w x h pixels, black: the fresh memory reads as zeros,
  // which is black in XRGB, so nothing need be written to make it so and
  // the pages the scene never reaches are never the program's memory. One
  // made again no larger than its memory keeps that memory, with what was
  // drawn in it (not fresh, all stale).
  bool Make(wl_shm* shm, int w, int h);
  void Drop();

  bool Made() const { return buffer_ != nullptr; }
  // Gives the memory of every page outside `keep` (where all that is not
  // black lies) back to the system: it reads as zeros, black, again. As the
  // pet walks the whole screen over the hours, every page it passed would
  // otherwise stay the program's memory.
  void ForgetBlack(const std::vector<PixelRect>& keep);
  int Width() const { return w_; }
  int Height() const { return h_; }
  // Where its top left pixel lies on the output (device pixels): a small
  // buffer shows one part of the output, a full one the whole.
  void SetOrigin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  PixelRect Area() const { return {origin_x_, origin_y_, w_, h_}; }
  // The pixel at (x, y) on the output, which lies within Area().
  std::uint32_t* At(int x, int y) {
    return pixels_ + static_cast<std::size_t>(y - origin_y_) * static_cast<std::size_t>(w_) +
           static_cast<std::size_t>(x - origin_x_);
  }
  wl_buffer* Buffer() const { return buffer_; }

  // The compositor holds the buffer from its commit to its release.
  bool busy = false;
  // Not yet drawn into: black all over.
  bool fresh = true;
  // What was drawn into the surface's other buffer since this one was last
  // drawn: to be brought up to date before it is shown again.
  std::vector<PixelRect> stale;
  // When its black rows were last given back (steady milliseconds).
  double forgotten_at = 0;

 private:
  wl_buffer* buffer_ = nullptr;
  wl_shm_pool* pool_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  int w_ = 0;
  int h_ = 0;
  int origin_x_ = 0;
  int origin_y_ = 0;
};

}  // namespace nupika::wayland
