#include "shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <utility>

namespace nupika::wayland {

namespace {

void Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {Released};

}  // namespace

bool ShmBuffer::Make(wl_shm* shm, int w, int h) {
  if (w <= 0 || h <= 0) {
    Drop();
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(h);
  if (pool_ && bytes <= bytes_) {
    // Remade in the memory it has (a sprite's picture changed its size):
    // no new file, mapping or pool. What it held is no longer black.
    if (buffer_) wl_buffer_destroy(buffer_);
    buffer_ = nullptr;
    fresh = false;
    stale.assign(1, PixelRect{0, 0, w, h});
  } else {
    Drop();
    // A quarter more than asked, so that growing a little (the clock's text
    // as the time goes on) finds room; pages never drawn cost nothing.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t capacity = (bytes + bytes / 4 + page - 1) / page * page;
    const int fd = ::memfd_create("nupika", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (::ftruncate(fd, static_cast<off_t>(capacity)) != 0) {
      ::close(fd);
      return false;
    }
    void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(capacity));
    ::close(fd);
    pixels_ = static_cast<std::uint32_t*>(memory);
    bytes_ = capacity;
    fresh = true;
    stale.clear();
  }
  buffer_ = wl_shm_pool_create_buffer(pool_, 0, w, h, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_buffer_add_listener(buffer_, &kBufferListener, this);
  w_ = w;
  h_ = h;
  origin_x_ = origin_y_ = 0;
  busy = false;
  return true;
}

void ShmBuffer::ForgetBlack(const std::vector<PixelRect>& keep) {
  if (!pixels_) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t stride = static_cast<std::size_t>(w_) * 4;
  // The bytes of every row of what is kept, widened to whole pages.
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (const PixelRect& r : keep) {
    const int x0 = std::max(0, r.x), x1 = std::min(w_, r.x + r.w);
    const int y0 = std::max(0, r.y), y1 = std::min(h_, r.y + r.h);
    for (int y = y0; x0 < x1 && y < y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * stride;
      kept.emplace_back((row + static_cast<std::size_t>(x0) * 4) / page * page,
                        (row + static_cast<std::size_t>(x1) * 4 + page - 1) / page * page);
    }
  }
  std::sort(kept.begin(), kept.end());
  auto* const base = reinterpret_cast<unsigned char*>(pixels_);
  std::size_t from = 0;
  const auto forget = [&](std::size_t to) {
    to = std::min(to, bytes_ / page * page);
    if (to > from) ::madvise(base + from, to - from, MADV_REMOVE);
  };
  for (const auto& [start, end] : kept) {
    forget(start);
    from = std::max(from, end);
  }
  forget(bytes_);
}

void ShmBuffer::Drop() {
  // The compositor keeps what it shows of a buffer let go while it holds it.
  if (buffer_) wl_buffer_destroy(buffer_);
  buffer_ = nullptr;
  if (pool_) wl_shm_pool_destroy(pool_);
  pool_ = nullptr;
  if (pixels_) ::munmap(pixels_, bytes_);
  pixels_ = nullptr;
  bytes_ = 0;
  w_ = h_ = 0;
  busy = false;
  stale.clear();
}

}  // namespace nupika::wayland
