#include "saver_surfaces.h"

#include <wayland-client.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include "display_choice.h"

namespace nupika::wayland {

namespace {

TimerSchedule::Ms Now() { return TimerSchedule::SteadyNow(); }

// More rectangles than this waiting for one buffer are drawn as the one
// that holds them all: a buffer left idle for long must not collect
// rectangles without end.
constexpr std::size_t kMostStaleRects = 8;
// How often a buffer's black pages are given back to the system: seldom
// enough to cost nothing, often enough that the pet's walk never adds up.
constexpr TimerSchedule::Ms kForgetEveryMs = 1000;

void AddRect(std::vector<PixelRect>& rects, const PixelRect& r) {
  rects.push_back(r);
  if (rects.size() <= kMostStaleRects) return;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (const PixelRect& p : rects) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x + p.w);
    y1 = std::max(y1, p.y + p.h);
  }
  rects.assign(1, PixelRect{x0, y0, x1 - x0, y1 - y0});
}

// The rectangle grown to whole logical pixels at this buffer scale: a
// subsurface's place and size are counted in those.
PixelRect Snapped(const PixelRect& r, int scale) {
  if (r.Empty()) return {};
  const int x0 = r.x / scale * scale, y0 = r.y / scale * scale;
  const int x1 = (r.x + r.w + scale - 1) / scale * scale, y1 = (r.y + r.h + scale - 1) / scale * scale;
  return {x0, y0, x1 - x0, y1 - y0};
}

OutputSurface& Out(void* data) { return *static_cast<OutputSurface*>(data); }

// ------------------------------------------------------------------ listeners

const wl_output_listener kOutput = {
    // geometry: the output's place in the desktop, unless xdg-output says
    // (wlroots gives 0, 0 here for every output)
    [](void* d, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {
      if (Out(d).xdg_output) return;
      Out(d).place_x = x;
      Out(d).place_y = y;
    },
    [](void* d, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
      if (flags & WL_OUTPUT_MODE_CURRENT) {
        Out(d).mode_w = w;
        Out(d).mode_h = h;
      }
    },
    [](void* d, wl_output*) { Out(d).saver->OutputDone(Out(d)); },
    [](void* d, wl_output*, std::int32_t scale) { Out(d).output_scale = scale > 0 ? scale : 1; },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutput = {
    [](void* d, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      Out(d).place_x = x;
      Out(d).place_y = y;
    },
    [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

const wl_callback_listener kFrame = {
    [](void* d, wl_callback*, std::uint32_t) { Out(d).saver->FrameDone(Out(d)); },
};

const zwlr_layer_surface_v1_listener kLayerSurface = {
    [](void* d, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      Out(d).saver->Configured(Out(d), static_cast<int>(w), static_cast<int>(h));
    },
    [](void* d, zwlr_layer_surface_v1*) { Out(d).saver->Closed(Out(d)); },
};

const xdg_surface_listener kXdgSurface = {
    [](void* d, xdg_surface* surface, std::uint32_t serial) {
      xdg_surface_ack_configure(surface, serial);
      OutputSurface& out = Out(d);
      out.saver->Configured(out, out.toplevel_w, out.toplevel_h);
    },
};

const xdg_toplevel_listener kToplevel = {
    [](void* d, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
      Out(d).toplevel_w = w;
      Out(d).toplevel_h = h;
    },
    [](void* d, xdg_toplevel*) { Out(d).saver->FormClose(); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wp_fractional_scale_v1_listener kFractional = {
    [](void* d, wp_fractional_scale_v1*, std::uint32_t scale) {
      OutputSurface& out = Out(d);
      out.preferred_120 = static_cast<int>(scale);
      out.saver->OutputDone(out);
    },
};

}  // namespace

// --------------------------------------------------------------- the surfaces

void Sprite::Drop() {
  for (ShmBuffer& b : buffers) b.Drop();
  if (subsurface) wl_subsurface_destroy(subsurface);
  subsurface = nullptr;
  if (surface) wl_surface_destroy(surface);
  surface = nullptr;
  area = {};
  scale = 0;
}

OutputSurface::~OutputSurface() {
  if (frame) wl_callback_destroy(frame);
  for (ShmBuffer& b : buffers) b.Drop();
  backdrop.Drop();
  for (Sprite& sprite : sprites) sprite.Drop();
  if (xdg_output) zxdg_output_v1_destroy(xdg_output);
  if (fractional) wp_fractional_scale_v1_destroy(fractional);
  if (viewport) wp_viewport_destroy(viewport);
  if (layer) zwlr_layer_surface_v1_destroy(layer);
  if (toplevel) xdg_toplevel_destroy(toplevel);
  if (xdg) xdg_surface_destroy(xdg);
  if (surface) wl_surface_destroy(surface);
  if (output) {
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output);
    } else {
      wl_output_destroy(output);
    }
  }
}

DeviceScale OutputSurface::Scale() const {
  if (viewport && preferred_120 > 0) {
    return DeviceScale(static_cast<int>(std::lround(DeviceScale::kStandardDpi * preferred_120 / 120.0)));
  }
  return DeviceScale(DeviceScale::kStandardDpi * output_scale);
}

void SaverSurfaces::Disconnect::operator()(wl_display* display) const { wl_display_disconnect(display); }

SaverSurfaces::SaverSurfaces(wl_display* display) : display_(display), loop_(display) {
  globals_.Listen(display);
  const TimerSchedule::Ms deadline = Now() + kCompositorAnswerMs;
  // The globals, then what the outputs and the seat report.
  answered_ = RoundtripBy(display, deadline) && RoundtripBy(display, deadline);
}


// The members go in the order that keeps each object's connection open
// while it goes: the outputs' surfaces, the seat, the globals, the display.
SaverSurfaces::~SaverSurfaces() = default;

bool SaverSurfaces::Usable() const { return answered_ && globals_.CanCover(); }

void SaverSurfaces::SeatAnnounced(wl_seat* seat) { seat_.Attach(seat); }

void SaverSurfaces::PlacesOffered() {
  for (const auto& entry : outputs_.Entries()) AskPlace(*entry.surface);
}

void SaverSurfaces::OutputAnnounced(std::uint32_t name, std::uint32_t version) {
  auto made = std::make_unique<OutputSurface>();
  made->saver = this;
  made->id = name;
  made->output = globals_.BindOutput(name, version);
  wl_output_add_listener(made->output, &kOutput, made.get());
  OutputSurface& out = outputs_.Add(name, std::move(made));
  AskPlace(out);
  if (covering_) Cover(out);
}

void SaverSurfaces::AskPlace(OutputSurface& out) {
  if (!globals_.XdgOutputManager() || out.xdg_output) return;
  out.xdg_output = zxdg_output_manager_v1_get_xdg_output(globals_.XdgOutputManager(), out.output);
  zxdg_output_v1_add_listener(out.xdg_output, &kXdgOutput, &out);
}

void SaverSurfaces::GlobalWithdrawn(std::uint32_t name) {
  if (OutputSurface* out = outputs_.Find(name)) Drop(*out);
}

void SaverSurfaces::Drop(OutputSurface& out) {
  seat_.SurfaceGone(out.surface);
  const TwipSize stage = StageTwips();
  const bool was_stage = outputs_.Remove(out.id);
  // The scene goes on on the stage chosen anew, as the rules' next step
  // finds it.
  if (!was_stage) return;
  StageMayHaveChanged(stage);
  if (outputs_.StageSurface()) DamageScene(*outputs_.StageSurface());
}

void SaverSurfaces::Cover(OutputSurface& out) {
  if (out.surface) return;
  out.surface = wl_compositor_create_surface(globals_.Compositor());
  wl_surface_set_user_data(out.surface, &out);
  if (globals_.Viewporter() && globals_.FractionalManager()) {
    out.viewport = wp_viewporter_get_viewport(globals_.Viewporter(), out.surface);
    out.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(globals_.FractionalManager(), out.surface);
    wp_fractional_scale_v1_add_listener(out.fractional, &kFractional, &out);
  }
  if (globals_.LayerShell()) {
    // Above every window and panel, over the whole output, taking the keys.
    out.layer = zwlr_layer_shell_v1_get_layer_surface(globals_.LayerShell(), out.surface, out.output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "nupika");
    zwlr_layer_surface_v1_set_anchor(out.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(out.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(out.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    zwlr_layer_surface_v1_set_size(out.layer, 0, 0);
    zwlr_layer_surface_v1_add_listener(out.layer, &kLayerSurface, &out);
  } else {
    out.xdg = xdg_wm_base_get_xdg_surface(globals_.WmBase(), out.surface);
    xdg_surface_add_listener(out.xdg, &kXdgSurface, &out);
    out.toplevel = xdg_surface_get_toplevel(out.xdg);
    xdg_toplevel_add_listener(out.toplevel, &kToplevel, &out);
    xdg_toplevel_set_title(out.toplevel, "nupika");
    xdg_toplevel_set_app_id(out.toplevel, "nupika");
    xdg_toplevel_set_fullscreen(out.toplevel, out.output);
  }
  wl_surface_commit(out.surface);
}

void SaverSurfaces::OutputDone(OutputSurface& out) {
  // A compositor puts its own pointer image back as the outputs change
  // (sway does for every output added, to load the image at its scale),
  // without a new enter: the hidden pointer is hidden again.
  seat_.ApplyCursor();
  if (!out.configured) return;
  const TwipSize stage = StageTwips();
  Relayout(out);
  StageMayHaveChanged(stage);
}

void SaverSurfaces::Configured(OutputSurface& out, int w, int h) {
  // A toplevel left to choose its size takes its output's.
  const int scale = std::max(1, out.output_scale);
  out.logical_w = w > 0 ? w : out.mode_w / scale;
  out.logical_h = h > 0 ? h : out.mode_h / scale;
  out.configured = true;
  const TwipSize stage = StageTwips();
  Relayout(out);
  StageMayHaveChanged(stage);
  Paint(out);
}

void SaverSurfaces::StageMayHaveChanged(TwipSize before) {
  const TwipSize now = StageTwips();
  if (!form_ || (now.width == before.width && now.height == before.height)) return;
  form_->StageChanged();
  Repaint();
}

void SaverSurfaces::Closed(OutputSurface& out) {
  // The compositor took the surface away (its output is going): nothing
  // more is drawn there.
  Drop(out);
}

void SaverSurfaces::Relayout(OutputSurface& out) {
  if (!out.surface || out.logical_w <= 0 || out.logical_h <= 0) return;
  const bool fractional = out.viewport && out.preferred_120 > 0;
  const int scale = fractional ? 1 : out.output_scale;
  const int w = fractional ? static_cast<int>(std::lround(out.logical_w * out.preferred_120 / 120.0))
                           : out.logical_w * out.output_scale;
  const int h = fractional ? static_cast<int>(std::lround(out.logical_h * out.preferred_120 / 120.0))
                           : out.logical_h * out.output_scale;
  const bool sprites_on = globals_.Subcompositor() && !fractional;
  if (w == out.buffer_w && h == out.buffer_h && scale == out.applied_scale && sprites_on == out.sprites_on) return;
  for (ShmBuffer& b : out.buffers) b.Drop();
  out.buffer_w = w;
  out.buffer_h = h;
  out.applied_scale = scale;
  out.sprites_on = sprites_on;
  out.damage.assign(1, PixelRect{0, 0, w, h});
  if (sprites_on) {
    // Black never changes: one full buffer, never written (its fresh memory
    // reads as black, and none of it becomes the program's), shown once. A
    // single pixel stretched over the output would be smaller still, but
    // wlroots' pixman renderer leaves the last rows of so great a stretch
    // unpainted.
    out.backdrop.Make(globals_.Shm(), w, h);
    wl_surface_set_buffer_scale(out.surface, scale);
    if (out.viewport) wp_viewport_set_destination(out.viewport, -1, -1);
    out.backdrop_due = true;
    return;
  }
  out.backdrop.Drop();
  out.backdrop_due = false;
  for (Sprite& sprite : out.sprites) sprite.Drop();
  // The frames of the scale's own set, one buffer pixel to a device pixel.
  wl_surface_set_buffer_scale(out.surface, scale);
  if (out.viewport) {
    if (fractional) {
      wp_viewport_set_destination(out.viewport, out.logical_w, out.logical_h);
    } else {
      wp_viewport_set_destination(out.viewport, -1, -1);
    }
  }
}

void SaverSurfaces::Damage(OutputSurface& out, const PixelRect& r) {
  const PixelRect clipped = Intersection(r, {0, 0, out.buffer_w, out.buffer_h});
  if (clipped.Empty()) return;
  AddRect(out.damage, clipped);
  for (ShmBuffer& b : out.buffers) {
    if (b.Made() && !b.fresh) AddRect(b.stale, clipped);
  }
}

void SaverSurfaces::Damage(wl_surface* surface, const PixelRect& r) const {
  // Before damage_buffer a surface's damage is in its own coordinates,
  // which a scaled buffer does not share: the whole surface, then.
  if (globals_.CompositorVersion() >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
  } else {
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
  }
}

void SaverSurfaces::DamageScene(OutputSurface& out) {
  if (!form_) return;
  for (const PixelRect& r : scene_pixels_.SceneRects(form_->Scene(), out.Scale())) Damage(out, r);
}

const SaverScene& SaverSurfaces::SceneOn(const OutputSurface& out) const {
  static const SaverScene kNothing;
  return form_ && &out == outputs_.StageSurface() ? form_->Scene() : kNothing;
}

void SaverSurfaces::Paint(OutputSurface& out) {
  if (out.sprites_on) {
    PaintSprites(out);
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

  const SaverScene& scene = SceneOn(out);
  const DeviceScale scale = out.Scale();
  // A fresh buffer is black already: only the scene need go in. One shown
  // before gets what changed since.
  const std::vector<PixelRect> rects = buffer->fresh ? scene_pixels_.SceneRects(scene, scale) : buffer->stale;
  for (const PixelRect& r : rects) scene_pixels_.Paint(*buffer, r, scene, scale);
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

void SaverSurfaces::PaintSprites(OutputSurface& out) {
  if (!out.configured || out.frame || out.buffer_w <= 0 || (out.damage.empty() && !out.backdrop_due)) return;
  const SaverScene& scene = SceneOn(out);
  const DeviceScale scale = out.Scale();
  const PixelRect whole{0, 0, out.buffer_w, out.buffer_h};
  const PixelRect wanted[2] = {
      Snapped(Intersection(scene_pixels_.PetRect(scene, scale), whole), out.applied_scale),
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

bool SaverSurfaces::PaintSprite(OutputSurface& out, Sprite& sprite, const PixelRect& area, const SaverScene& scene) {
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
  scene_pixels_.Paint(*buffer, area, scene, out.Scale());
  // Its place counts in logical pixels: a new scale moves it too.
  const bool moved = sprite.area.Empty() || area.x != sprite.area.x || area.y != sprite.area.y ||
                     sprite.scale != out.applied_scale;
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

void SaverSurfaces::FrameDone(OutputSurface& out) {
  if (out.frame) wl_callback_destroy(out.frame);
  out.frame = nullptr;
}

// ------------------------------------------------------------------ the stage

TwipSize SaverSurfaces::StageTwips() const {
  const OutputSurface* stage = outputs_.StageSurface();
  if (!stage) return {};
  if (stage->buffer_w > 0) return stage->Scale().ToTwips(stage->buffer_w, stage->buffer_h);
  return stage->Scale().ToTwips(stage->mode_w, stage->mode_h);
}

DeviceScale SaverSurfaces::Scale() const {
  const OutputSurface* stage = outputs_.StageSurface();
  return stage ? stage->Scale() : DeviceScale();
}

std::optional<TwipPoint> SaverSurfaces::StagePoint(double x, double y) const {
  const OutputSurface* stage = outputs_.StageSurface();
  const auto* on = static_cast<const OutputSurface*>(
      seat_.PointerSurface() ? wl_surface_get_user_data(seat_.PointerSurface()) : nullptr);
  if (!on || !stage) return std::nullopt;
  // Whole device pixels of the stage, as an X server reports them; on
  // another output, beyond the stage by that output's place.
  const double factor = stage->Factor();
  const int px = static_cast<int>(std::floor((on->place_x - stage->place_x + x) * factor));
  const int py = static_cast<int>(std::floor((on->place_y - stage->place_y + y) * factor));
  const DeviceScale scale = stage->Scale();
  return TwipPoint{scale.ToTwips(px), scale.ToTwips(py)};
}

// ----------------------------------------------------------------------- input

void SaverSurfaces::PointerEntered(wl_surface* surface, double x, double y) {
  if (const auto* on = static_cast<const OutputSurface*>(surface ? wl_surface_get_user_data(surface) : nullptr)) {
    outputs_.PointerOn(on->id);
  }
  // A place the pointer is seen at, like every report of it (exit_rules.h):
  // the first as the saver shows, and one on crossing onto another output.
  PointerMoved(x, y);
}

void SaverSurfaces::PointerMoved(double x, double y) {
  if (!form_) return;
  if (const auto p = StagePoint(x, y)) form_->MouseMove(p->x, p->y);
  Repaint();
}

void SaverSurfaces::Clicked(bool pressed, double x, double y) {
  if (!form_) return;
  const auto p = StagePoint(x, y);
  if (!p) return;
  if (pressed) {
    form_->MouseDown(p->x, p->y);
  } else {
    form_->MouseUp(p->x, p->y);
  }
  Repaint();
}

void SaverSurfaces::KeyPressed() {
  if (!form_) return;
  form_->KeyDown();
  Repaint();
}

void SaverSurfaces::FormClose() {
  if (form_) form_->Close();
}

// ------------------------------------------------------------------- the loop

void SaverSurfaces::Repaint() {
  if (!form_) return;
  const std::vector<TwipRect> damage = form_->TakeDamage();
  OutputSurface* stage = outputs_.StageSurface();
  if (!stage || damage.empty()) return;
  const DeviceScale scale = stage->Scale();
  for (const TwipRect& r : damage) Damage(*stage, scale.ToPixels(r));
  Paint(*stage);
}

void SaverSurfaces::Run(SaverForm& form) {
  loop_.OpenTimer();
  covering_ = true;
  for (const auto& entry : outputs_.Entries()) Cover(*entry.surface);
  // Each surface's size, from its first configure; a compositor that stops
  // answering now is as good as gone.
  if (!RoundtripBy(display_.get(), Now() + kCompositorAnswerMs)) ConnectionLost();
  form_ = &form;
  form.Load();
  loop_.Drive(form);
  if (OutputSurface* stage = outputs_.StageSurface()) DamageScene(*stage);
  loop_.Run([this] {
    for (const auto& entry : outputs_.Entries()) Paint(*entry.surface);
  }, [this] { Repaint(); });
}

}  // namespace nupika::wayland
