// One output (monitor) and the black surface that covers it: what the
// output reports of itself, the surface's shell role (a layer surface above
// everything, or a fullscreen toplevel where layer shell is not offered),
// its configure and the scale its buffers are laid out at.
#pragma once

#include <cstdint>

#include "compositor_globals.h"
#include "device_scale.h"
#include "forms.h"
#include "output_table.h"
#include "surface_painter.h"

struct wl_output;
struct wl_output_listener;
struct wl_surface;
struct xdg_surface;
struct xdg_surface_listener;
struct xdg_toplevel;
struct xdg_toplevel_listener;
struct zwlr_layer_surface_v1;
struct zwlr_layer_surface_v1_listener;
struct zxdg_output_v1;
struct zxdg_output_v1_listener;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;

namespace nupika::wayland {

class OutputSurface;

// What an output surface reports as the compositor tells it.
class OutputEvents {
 public:
  // The output's description is complete, after it first arrives and after
  // every change (or the surface's preferred scale changed).
  virtual void OutputDone(OutputSurface& out) = 0;
  // The surface has its size: Configured() from now on.
  virtual void SurfaceConfigured(OutputSurface& out) = 0;
  // The compositor took the surface away (its output is going).
  virtual void SurfaceClosed(OutputSurface& out) = 0;
  // The user asked a toplevel to close.
  virtual void CloseAsked() = 0;

 protected:
  ~OutputEvents() = default;
};

class OutputSurface {
 public:
  // Listens to `output` (bound for the registry's `id`) from now on.
  OutputSurface(OutputId id, wl_output* output, const CompositorGlobals& globals, OutputEvents& events);
  ~OutputSurface();
  OutputSurface(const OutputSurface&) = delete;
  OutputSurface& operator=(const OutputSurface&) = delete;

  // The output surface a surface of the program's belongs to; null for none.
  static OutputSurface* Of(wl_surface* surface);

  // Asks xdg-output for the output's place, where it is offered.
  void AskPlace();
  // Makes the surface that covers the output, once.
  void Cover();
  // Buffers of the surface's current size and scale; all its pixels stale
  // when these change.
  void Relayout();

  OutputId Id() const { return id_; }
  bool Configured() const { return canvas_.configured; }
  // Its place in the desktop, in logical pixels.
  int PlaceX() const { return place_x_; }
  int PlaceY() const { return place_y_; }
  // Its size: its buffers' once laid out, else its current mode's.
  TwipSize Twips() const;
  // The scale this surface's pixels are drawn at.
  DeviceScale Scale() const { return canvas_.Scale(); }
  // Buffer pixels per logical pixel.
  double Factor() const { return canvas_.Factor(); }
  SurfaceCanvas& Canvas() { return canvas_; }

 private:
  static const wl_output_listener kOutput;
  static const zxdg_output_v1_listener kXdgOutput;
  static const zwlr_layer_surface_v1_listener kLayerSurface;
  static const xdg_surface_listener kXdgSurface;
  static const xdg_toplevel_listener kToplevel;
  static const wp_fractional_scale_v1_listener kFractional;

  void Configure(int w, int h);
  // The scale from what the output and the surface were told last.
  void Rescale();

  const CompositorGlobals& globals_;
  OutputEvents& events_;
  OutputId id_;
  wl_output* output_;
  // What the output reports: its place in the desktop (logical pixels, as
  // xdg-output gives it where offered), its current mode (device pixels)
  // and its integer scale.
  zxdg_output_v1* xdg_output_ = nullptr;
  int place_x_ = 0, place_y_ = 0;
  int mode_w_ = 0, mode_h_ = 0;
  int output_scale_ = 1;

  zwlr_layer_surface_v1* layer_ = nullptr;
  xdg_surface* xdg_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  int preferred_120_ = 0;  // the fractional scale the compositor asks, in 120ths; 0: none said

  // The surface's size in logical pixels, once the compositor has said.
  int logical_w_ = 0, logical_h_ = 0;
  // A toplevel's size, until its surface's configure applies it.
  int toplevel_w_ = 0, toplevel_h_ = 0;

  SurfaceCanvas canvas_;
};

}  // namespace nupika::wayland
