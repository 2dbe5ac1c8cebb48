// What an output's surface shows of the scene, and the drawing and commits
// that bring it up to date: in buffers of the output's size, or in small
// sprites above one black buffer.
#pragma once

#include <string>
#include <vector>

#include "compositor_globals.h"
#include "device_scale.h"
#include "forms.h"
#include "scene_pixels.h"
#include "shm_buffer.h"

struct wl_surface;
struct wl_callback;
struct wl_callback_listener;
struct wl_subsurface;

namespace nupika::wayland {

// A small surface above an output's black one that shows the part of the
// scene one thing (the pet, the clock) covers: what changes each step is
// drawn in buffers of its size alone, not in the output's full rows.
struct Sprite {
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  // What it shows, in the output's buffer pixels (edges on whole logical
  // pixels, where a subsurface can be placed); empty while hidden.
  PixelRect area;
  int scale = 0;  // the buffer scale its surface was last given
  ShmBuffer buffers[2];

  ~Sprite() { Drop(); }
  void Drop();
};

// One output surface's pixels: its layout, as the output surface sets it
// from what the compositor says, and what is drawn and waits to be shown.
struct SurfaceCanvas {
  wl_surface* surface = nullptr;
  bool configured = false;
  // The buffers' size and scale as the surface now shows them.
  int buffer_w = 0, buffer_h = 0;
  int applied_scale = 0;
  // The scale the pixels are drawn at.
  DeviceScale device_scale;

  // Either the scene is drawn in two buffers of the output's size, or (where
  // the compositor offers subsurfaces and no fractional scale applies) the
  // output's surface shows one black buffer and sprites show the scene.
  bool sprites_on = false;
  ShmBuffer buffers[2];
  ShmBuffer backdrop;
  bool backdrop_due = false;      // to be attached with the next commit
  Sprite sprites[2];              // the pet, the clock, in that order upwards
  std::vector<PixelRect> damage;  // to be sent with the next commit (with sprites: the scene's changes)
  wl_callback* frame = nullptr;

  ~SurfaceCanvas() { Drop(); }
  // The buffers, sprites and frame let go of, before the surface goes.
  void Drop();
  DeviceScale Scale() const { return device_scale; }
  // Buffer pixels per logical pixel.
  double Factor() const { return Scale().Factor(); }
};

class SurfacePainter {
 public:
  explicit SurfacePainter(const CompositorGlobals& globals) : globals_(globals) {}
  SurfacePainter(const SurfacePainter&) = delete;
  SurfacePainter& operator=(const SurfacePainter&) = delete;

  TwipRect TextInk(const std::string& text, const TextFont& font, const DeviceScale& scale) {
    return scene_pixels_.TextInk(text, font, scale);
  }

  void Damage(SurfaceCanvas& out, const PixelRect& r);
  // All that `scene` covers on the canvas.
  void DamageScene(SurfaceCanvas& out, const SaverScene& scene);
  // Draws and commits what is damaged, when the compositor is ready for it.
  void Paint(SurfaceCanvas& out, const SaverScene& scene);

 private:
  static const wl_callback_listener kFrame;

  void PaintSprites(SurfaceCanvas& out, const SaverScene& scene);
  // Draws the sprite's part of the scene anew and commits it (to be shown
  // with its output's next commit); false while both its buffers are held.
  bool PaintSprite(SurfaceCanvas& out, Sprite& sprite, const PixelRect& area, const SaverScene& scene);
  // Marks `r` of the buffer attached to `surface` as changed.
  void Damage(wl_surface* surface, const PixelRect& r) const;
  static void FrameDone(SurfaceCanvas& out);

  const CompositorGlobals& globals_;
  ScenePixels scene_pixels_;
};

}  // namespace nupika::wayland
