/*
 * Covers one output with a surface and keeps its size, scale and place in step with what the
 * compositor says. Cover makes the surface and its shell role and commits it empty; the
 * compositor's configure then reaches Configure, which settles the logical size and tells the
 * OutputEvents receiver. Relayout turns that size and the current scale into buffer sizes and
 * marks what must be painted anew. The listeners get their OutputSurface back through the data
 * pointer, so it must stay at one address while its proxies live.
 */
#include "output_surface.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace nupika::wayland {

namespace {

OutputSurface& Out(void* data) { return *static_cast<OutputSurface*>(data); }

}  // namespace

// An output's state comes in pieces closed by a done event, so the receiver hears of it at done
// and not at each piece. The last two handlers belong to version 4, above what BindOutput asks
// for.
const wl_output_listener OutputSurface::kOutput = {
    // geometry: the output's place in the desktop, unless xdg-output says
    // (wlroots gives 0, 0 here for every output)
    [](void* d, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {
      if (Out(d).xdg_output_) return;
      Out(d).place_x_ = x;
      Out(d).place_y_ = y;
    },
    [](void* d, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
      // A compositor may list modes that are not in use; their sizes must not replace the current
      // one.
      if (flags & WL_OUTPUT_MODE_CURRENT) {
        Out(d).mode_w_ = w;
        Out(d).mode_h_ = h;
      }
    },
    [](void* d, wl_output*) { Out(d).events_.OutputDone(Out(d)); },
    [](void* d, wl_output*, std::int32_t scale) {
      // Buffer sizes are multiplied by this, so a zero or negative scale becomes 1.
      Out(d).output_scale_ = scale > 0 ? scale : 1;
      Out(d).Rescale();
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener OutputSurface::kXdgOutput = {
    [](void* d, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      Out(d).place_x_ = x;
      Out(d).place_y_ = y;
    },
    [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

const zwlr_layer_surface_v1_listener OutputSurface::kLayerSurface = {
    [](void* d, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
      // The ack has to precede the commit that answers this configure, and the receiver called
      // from Configure may draw.
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      Out(d).Configure(static_cast<int>(w), static_cast<int>(h));
    },
    [](void* d, zwlr_layer_surface_v1*) { Out(d).events_.SurfaceClosed(Out(d)); },
};

const xdg_surface_listener OutputSurface::kXdgSurface = {
    [](void* d, xdg_surface* surface, std::uint32_t serial) {
      xdg_surface_ack_configure(surface, serial);
      // The toplevel's configure comes first and only stores its size; this event closes the
      // sequence, so the size is applied here.
      Out(d).Configure(Out(d).toplevel_w_, Out(d).toplevel_h_);
    },
};

const xdg_toplevel_listener OutputSurface::kToplevel = {
    [](void* d, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
      Out(d).toplevel_w_ = w;
      Out(d).toplevel_h_ = h;
    },
    [](void* d, xdg_toplevel*) { Out(d).events_.CloseAsked(); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wp_fractional_scale_v1_listener OutputSurface::kFractional = {
    [](void* d, wp_fractional_scale_v1*, std::uint32_t scale) {
      Out(d).preferred_120_ = static_cast<int>(scale);
      Out(d).Rescale();
      // This protocol has no done event of its own, so a new scale is reported the way a changed
      // output is.
      Out(d).events_.OutputDone(Out(d));
    },
};

OutputSurface::OutputSurface(OutputId id, wl_output* output, const CompositorGlobals& globals, OutputEvents& events)
    : globals_(globals), events_(events), id_(id), output_(output) {
  Rescale();
  wl_output_add_listener(output_, &kOutput, this);
}

OutputSurface::~OutputSurface() {
  canvas_.Drop();
  if (xdg_output_) zxdg_output_v1_destroy(xdg_output_);
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_) wp_viewport_destroy(viewport_);
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  // The order matters from here: the toplevel goes before its xdg_surface, and the role objects
  // before the wl_surface, or the compositor may raise a protocol error.
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdg_) xdg_surface_destroy(xdg_);
  if (canvas_.surface) wl_surface_destroy(canvas_.surface);
  // Release tells the compositor that the output is no longer used; older versions lack the
  // request, and only the local proxy can go.
  if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output_);
  } else {
    wl_output_destroy(output_);
  }
}

OutputSurface* OutputSurface::Of(wl_surface* surface) {
  // Relies on the user data Cover sets; a surface carrying some other user data must not come
  // here.
  return surface ? static_cast<OutputSurface*>(wl_surface_get_user_data(surface)) : nullptr;
}

void OutputSurface::Rescale() {
  // The preferred scale counts in 120ths: 180 makes one and a half times the standard dpi. It
  // holds only with a viewport, which alone can show such a buffer at its logical size.
  if (viewport_ && preferred_120_ > 0) {
    canvas_.device_scale =
        DeviceScale(static_cast<int>(std::lround(DeviceScale::kStandardDpi * preferred_120_ / 120.0)));
  } else {
    canvas_.device_scale = DeviceScale(DeviceScale::kStandardDpi * output_scale_);
  }
}

TwipSize OutputSurface::Twips() const {
  // Before the first Relayout there is no buffer size, and the output's mode stands in for it.
  if (canvas_.buffer_w > 0) return Scale().ToTwips(canvas_.buffer_w, canvas_.buffer_h);
  return Scale().ToTwips(mode_w_, mode_h_);
}

void OutputSurface::AskPlace() {
  // Calling again does no harm, so an output can ask both when it appears and when the manager
  // does. Once xdg_output_ is set, geometry events no longer move the place.
  if (!globals_.XdgOutputManager() || xdg_output_) return;
  xdg_output_ = zxdg_output_manager_v1_get_xdg_output(globals_.XdgOutputManager(), output_);
  zxdg_output_v1_add_listener(xdg_output_, &kXdgOutput, this);
}

void OutputSurface::Cover() {
  if (canvas_.surface) return;
  wl_surface* surface = wl_compositor_create_surface(globals_.Compositor());
  canvas_.surface = surface;
  wl_surface_set_user_data(surface, this);
  if (globals_.Viewporter() && globals_.FractionalManager()) {
    viewport_ = wp_viewporter_get_viewport(globals_.Viewporter(), surface);
    Rescale();
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(globals_.FractionalManager(), surface);
    wp_fractional_scale_v1_add_listener(fractional_, &kFractional, this);
  }
  if (globals_.LayerShell()) {
    // Above every window and panel, over the whole output, taking the keys.
    layer_ = zwlr_layer_shell_v1_get_layer_surface(globals_.LayerShell(), surface, output_,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "nupika");
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // With -1 the surface ignores the space that panels reserve and reaches the output's edges.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Zero leaves the size to the compositor, which the protocol allows only with opposite edges
    // anchored, as above.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerSurface, this);
  } else {
    xdg_ = xdg_wm_base_get_xdg_surface(globals_.WmBase(), surface);
    xdg_surface_add_listener(xdg_, &kXdgSurface, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_);
    xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
    xdg_toplevel_set_title(toplevel_, "nupika");
    xdg_toplevel_set_app_id(toplevel_, "nupika");
    xdg_toplevel_set_fullscreen(toplevel_, output_);
  }
  // The first commit must carry no buffer: it asks for the configure, and a buffer may be attached
  // only after that is acknowledged.
  wl_surface_commit(surface);
}

void OutputSurface::Configure(int w, int h) {
  // A toplevel left to choose its size takes its output's.
  const int scale = std::max(1, output_scale_);
  // A mode 3840 wide at scale 2 gives 1920 logical units.
  logical_w_ = w > 0 ? w : mode_w_ / scale;
  logical_h_ = h > 0 ? h : mode_h_ / scale;
  canvas_.configured = true;
  events_.SurfaceConfigured(*this);
}

void OutputSurface::Relayout() {
  SurfaceCanvas& out = canvas_;
  if (!out.surface || logical_w_ <= 0 || logical_h_ <= 0) return;
  const bool fractional = viewport_ && preferred_120_ > 0;
  const int scale = fractional ? 1 : output_scale_;
  // For example, 1707 units at a preferred 180 make 2560.5, rounded to 2561 pixels; 1280 units at
  // a whole scale of 2 make 2560.
  const int w =
      fractional ? static_cast<int>(std::lround(logical_w_ * preferred_120_ / 120.0)) : logical_w_ * output_scale_;
  const int h =
      fractional ? static_cast<int>(std::lround(logical_h_ * preferred_120_ / 120.0)) : logical_h_ * output_scale_;
  const bool sprites_on = globals_.Subcompositor() && !fractional;
  // A repeated configure with nothing changed keeps the buffers and adds no damage.
  if (w == out.buffer_w && h == out.buffer_h && scale == out.applied_scale && sprites_on == out.sprites_on) return;
  for (ShmBuffer& b : out.buffers) b.Drop();
  out.buffer_w = w;
  out.buffer_h = h;
  out.applied_scale = scale;
  out.sprites_on = sprites_on;
  // The new buffers hold nothing of the old picture, so the whole output counts as damaged.
  out.damage.assign(1, PixelRect{0, 0, w, h});
  if (sprites_on) {
    // Black never changes: one full buffer, never written (its fresh memory
    // reads as black, and none of it becomes the program's), shown once. A
    // single pixel stretched over the output would be smaller still, but
    // wlroots' pixman renderer leaves the last rows of so great a stretch
    // unpainted.
    out.backdrop.Make(globals_.Shm(), w, h);
    wl_surface_set_buffer_scale(out.surface, scale);
    // A destination of -1, -1 unsets the stretch, leaving the buffer scale to decide the size.
    // Like that scale, it waits for the surface's next commit, which is not made here.
    if (viewport_) wp_viewport_set_destination(viewport_, -1, -1);
    out.backdrop_due = true;
    return;
  }
  out.backdrop.Drop();
  out.backdrop_due = false;
  for (Sprite& sprite : out.sprites) sprite.Drop();
  // The frames of the scale's own set, one buffer pixel to a device pixel.
  wl_surface_set_buffer_scale(out.surface, scale);
  if (viewport_) {
    if (fractional) {
      // The rounded buffer is shown over exactly the logical size: 2561 pixels across 1707 units
      // in the example above. The buffer scale must be 1 here, or the two would not agree.
      wp_viewport_set_destination(viewport_, logical_w_, logical_h_);
    } else {
      wp_viewport_set_destination(viewport_, -1, -1);
    }
  }
}

}  // namespace nupika::wayland
