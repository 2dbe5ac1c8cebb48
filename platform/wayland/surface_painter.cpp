#include "surface_painter.h"

#include <wayland-client.h>

#include <algorithm>

#include "paint_plan.h"
#include "timer_schedule.h"

namespace nupika::wayland {

namespace {

TimerSchedule::Ms Now() { return TimerSchedule::SteadyNow(); }

// How often a buffer's black pages are given back to the system: seldom
// enough to cost nothing, often enough that the pet's walk never adds up.
constexpr TimerSchedule::Ms kForgetEveryMs = 1000;

// The rectangle grown to whole logical pixels at this buffer scale: a
// subsurface's place and size are counted in those.
PixelRect Snapped(const PixelRect& r, int scale) {
  if (r.Empty()) return {};
  const int x0 = r.x / scale * scale, y0 = r.y / scale * scale;
  const int x1 = (r.x + r.w + scale - 1) / scale * scale, y1 = (r.y + r.h + scale - 1) / scale * scale;
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

const wl_callback_listener SurfacePainter::kFrame = {
    [](void* d, wl_callback*, std::uint32_t) { FrameDone(*static_cast<SurfaceCanvas*>(d)); },
};

void Sprite::Drop() {
  for (ShmBuffer& b : buffers) b.Drop();
  if (subsurface) wl_subsurface_destroy(subsurface);
  subsurface = nullptr;
  if (surface) wl_surface_destroy(surface);
  surface = nullptr;
  area = {};
  scale = 0;
}

void SurfaceCanvas::Drop() {
  if (frame) wl_callback_destroy(frame);
  frame = nullptr;
  for (ShmBuffer& b : buffers) b.Drop();
  backdrop.Drop();
  for (Sprite& sprite : sprites) sprite.Drop();
}

void SurfacePainter::Damage(SurfaceCanvas& out, const PixelRect& r) {
  const PixelRect clipped = Intersection(r, {0, 0, out.buffer_w, out.buffer_h});
  if (clipped.Empty()) return;
  AddWithinMost(out.damage, clipped);
  for (ShmBuffer& b : out.buffers) {
    if (b.Made() && !b.fresh) AddWithinMost(b.stale, clipped);
  }
}

void SurfacePainter::Damage(wl_surface* surface, const PixelRect& r) const {
  // Before damage_buffer a surface's damage is in its own coordinates,
  // which a scaled buffer does not share: the whole surface, then.
  if (globals_.CompositorVersion() >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
  } else {
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
  }
}

void SurfacePainter::DamageScene(SurfaceCanvas& out, const SaverScene& scene) {
  for (const PixelRect& r : scene_pixels_.SceneRects(scene, out.Scale())) Damage(out, r);
}

void SurfacePainter::Paint(SurfaceCanvas& out, const SaverScene& scene) {
  if (out.sprites_on) {
    PaintSprites(out, scene);
    return;
  }
  if (!out.configured || out.frame || out.damage.empty() || out.buffer_w <= 0) return;
  ShmBuffer* buffer = nullptr;
  for (ShmBuffer& b : out.buffers) {
    if (b.Made() && !b.busy) {
      buffer = &b;
      break;
    }
  }
  if (!buffer) {
    for (ShmBuffer& b : out.buffers) {
      if (!b.Made()) {
        if (!b.Make(globals_.Shm(), out.buffer_w, out.buffer_h)) return;
        buffer = &b;
        break;
      }
    }
  }
  if (!buffer) return;  // both still shown: drawn once one is released

  const DeviceScale scale = out.Scale();
  // A fresh buffer is black already: only the scene need go in. One shown
  // before gets what changed since.
  const std::vector<PixelRect> rects = buffer->fresh ? scene_pixels_.SceneRects(scene, scale) : buffer->stale;
  for (const PixelRect& r : rects) scene_pixels_.Paint(*buffer, r, scene, scale, {0, 0, out.buffer_w, out.buffer_h});
  buffer->stale.clear();
  buffer->fresh = false;
  const TimerSchedule::Ms now = Now();
  if (now - buffer->forgotten_at >= kForgetEveryMs) {
    buffer->ForgetBlack(scene_pixels_.SceneRects(scene, scale));
    buffer->forgotten_at = now;
  }

  wl_surface_attach(out.surface, buffer->Buffer(), 0, 0);
  for (const PixelRect& r : out.damage) Damage(out.surface, r);
  out.damage.clear();
  // Nothing more is drawn here until the compositor has shown this.
  out.frame = wl_surface_frame(out.surface);
  wl_callback_add_listener(out.frame, &kFrame, &out);
  wl_surface_commit(out.surface);
  buffer->busy = true;
}

void SurfacePainter::PaintSprites(SurfaceCanvas& out, const SaverScene& scene) {
  if (!out.configured || out.frame || out.buffer_w <= 0 || (out.damage.empty() && !out.backdrop_due)) return;
  const DeviceScale scale = out.Scale();
  const PixelRect whole{0, 0, out.buffer_w, out.buffer_h};
  const PixelRect wanted[2] = {Snapped(Intersection(scene_pixels_.PetRect(scene, scale), whole), out.applied_scale),
                               Snapped(Intersection(scene_pixels_.ClockRect(scene, scale), whole), out.applied_scale)};
  bool changed = out.backdrop_due, waiting = false;
  for (std::size_t i = 0; i < 2; ++i) {
    Sprite& sprite = out.sprites[i];
    const PixelRect& area = wanted[i];
    bool due = !(area == sprite.area);
    for (const PixelRect& r : out.damage) due = due || !Intersection(r, area).Empty();
    if (!due) continue;
    if (area.Empty()) {
      if (sprite.surface) {
        wl_surface_attach(sprite.surface, nullptr, 0, 0);
        wl_surface_commit(sprite.surface);
      }
      sprite.area = {};
      changed = true;
    } else if (PaintSprite(out, sprite, area, scene)) {
      changed = true;
    } else {
      waiting = true;  // drawn once a buffer comes back
    }
  }
  if (!waiting) out.damage.clear();
  if (!changed) return;
  if (out.backdrop_due) {
    wl_surface_attach(out.surface, out.backdrop.Buffer(), 0, 0);
    Damage(out.surface, {0, 0, out.backdrop.Width(), out.backdrop.Height()});
    out.backdrop_due = false;
  }
  // The sprites' new pictures and places show with this commit at once.
  out.frame = wl_surface_frame(out.surface);
  wl_callback_add_listener(out.frame, &kFrame, &out);
  wl_surface_commit(out.surface);
}

bool SurfacePainter::PaintSprite(SurfaceCanvas& out, Sprite& sprite, const PixelRect& area, const SaverScene& scene) {
  if (!sprite.surface) {
    sprite.surface = wl_compositor_create_surface(globals_.Compositor());
    sprite.subsurface = wl_subcompositor_get_subsurface(globals_.Subcompositor(), sprite.surface, out.surface);
    // The pointer stays the output surface's, whose place it is counted in.
    wl_region* none = wl_compositor_create_region(globals_.Compositor());
    wl_surface_set_input_region(sprite.surface, none);
    wl_region_destroy(none);
  }
  ShmBuffer* buffer = nullptr;
  for (ShmBuffer& b : sprite.buffers) {
    if (b.Made() && !b.busy && b.Width() == area.w && b.Height() == area.h) {
      buffer = &b;
      break;
    }
  }
  if (!buffer) {
    for (ShmBuffer& b : sprite.buffers) {
      if (!b.Made() || !b.busy) {
        if (!b.Make(globals_.Shm(), area.w, area.h)) return false;
        buffer = &b;
        break;
      }
    }
  }
  if (!buffer) return false;
  buffer->SetOrigin(area.x, area.y);
  scene_pixels_.Paint(*buffer, area, scene, out.Scale(), {0, 0, out.buffer_w, out.buffer_h});
  // Its place counts in logical pixels: a new scale moves it too.
  const bool moved =
      sprite.area.Empty() || area.x != sprite.area.x || area.y != sprite.area.y || sprite.scale != out.applied_scale;
  if (sprite.scale != out.applied_scale) {
    wl_surface_set_buffer_scale(sprite.surface, out.applied_scale);
    sprite.scale = out.applied_scale;
  }
  wl_surface_attach(sprite.surface, buffer->Buffer(), 0, 0);
  Damage(sprite.surface, {0, 0, area.w, area.h});
  wl_surface_commit(sprite.surface);
  buffer->busy = true;
  if (moved) {
    wl_subsurface_set_position(sprite.subsurface, area.x / out.applied_scale, area.y / out.applied_scale);
  }
  sprite.area = area;
  return true;
}

void SurfacePainter::FrameDone(SurfaceCanvas& out) {
  if (out.frame) wl_callback_destroy(out.frame);
  out.frame = nullptr;
}

}  // namespace nupika::wayland
