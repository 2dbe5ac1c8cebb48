#include "shm_buffer.h"

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace nupika::wayland {

namespace {

void Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {Released};

}  // namespace

bool ShmBuffer::Make(wl_shm* shm, int w, int h) {
  Drop();
  if (w <= 0 || h <= 0) return false;
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(h);
  const int fd = ::memfd_create("nupika", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    return false;
  }
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, w, h, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  ::close(fd);
  wl_buffer_add_listener(buffer_, &kBufferListener, this);
  pixels_ = static_cast<std::uint32_t*>(memory);
  bytes_ = bytes;
  w_ = w;
  h_ = h;
  busy = false;
  fresh = true;
  stale.clear();
  return true;
}

void ShmBuffer::Drop() {
  if (cairo_) cairo_surface_destroy(cairo_);
  cairo_ = nullptr;
  // The compositor keeps what it shows of a buffer let go while it holds it.
  if (buffer_) wl_buffer_destroy(buffer_);
  buffer_ = nullptr;
  if (pixels_) ::munmap(pixels_, bytes_);
  pixels_ = nullptr;
  bytes_ = 0;
  w_ = h_ = 0;
  busy = false;
  stale.clear();
}

cairo_surface_t* ShmBuffer::Cairo() {
  if (!cairo_ && pixels_) {
    cairo_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_), CAIRO_FORMAT_RGB24, w_,
                                                 h_, w_ * 4);
  }
  return cairo_;
}

}  // namespace nupika::wayland
