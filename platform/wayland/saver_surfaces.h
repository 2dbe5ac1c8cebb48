// The saver on a Wayland compositor: one black surface on every output, the
// scene on the stage's, input from the seat forwarded to the form, and a
// loop that waits on the display and the timer schedule together.
#pragma once

#include <memory>
#include <optional>

#include "compositor_globals.h"
#include "device_scale.h"
#include "event_loop.h"
#include "forms.h"
#include "output_table.h"
#include "scene_pixels.h"
#include "seat_input.h"
#include "shm_buffer.h"

struct wl_display;
struct wl_output;
struct wl_surface;
struct wl_callback;
struct wl_subsurface;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct zxdg_output_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace nupika::wayland {

class SaverSurfaces;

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

// One output and the surface that covers it.
struct OutputSurface {
  SaverSurfaces* saver = nullptr;
  OutputId id = 0;
  wl_output* output = nullptr;
  // What the output reports: its place in the desktop (logical pixels, as
  // xdg-output gives it where offered), its current mode (device pixels)
  // and its integer scale.
  zxdg_output_v1* xdg_output = nullptr;
  int place_x = 0, place_y = 0;
  int mode_w = 0, mode_h = 0;
  int output_scale = 1;

  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  int preferred_120 = 0;  // the fractional scale the compositor asks, in 120ths; 0: none said

  // The surface's size in logical pixels, once the compositor has said.
  int logical_w = 0, logical_h = 0;
  bool configured = false;
  // A toplevel's size, until its surface's configure applies it.
  int toplevel_w = 0, toplevel_h = 0;
  // The buffers' size and scale as the surface now shows them.
  int buffer_w = 0, buffer_h = 0;
  int applied_scale = 0;

  // Either the scene is drawn in two buffers of the output's size, or (where
  // the compositor offers subsurfaces and no fractional scale applies) the
  // output's surface shows one black buffer and sprites show the scene.
  bool sprites_on = false;
  ShmBuffer buffers[2];
  ShmBuffer backdrop;
  bool backdrop_due = false;  // to be attached with the next commit
  Sprite sprites[2];          // the pet, the clock, in that order upwards
  std::vector<PixelRect> damage;  // to be sent with the next commit (with sprites: the scene's changes)
  wl_callback* frame = nullptr;

  ~OutputSurface();
  // The scale this surface's pixels are drawn at.
  DeviceScale Scale() const;
  // Buffer pixels per logical pixel.
  double Factor() const { return Scale().Factor(); }
};

class SaverSurfaces final : private GlobalsEvents, private InputEvents {
 public:
  // Takes over the connection.
  explicit SaverSurfaces(wl_display* display);
  ~SaverSurfaces();

  // The compositor answered in time and offers what the saver needs: shared
  // memory buffers and a shell to cover an output with.
  bool Usable() const;

  TwipSize StageTwips() const;
  DeviceScale Scale() const;
  TwipRect TextInk(const std::string& text, const TextFont& font) {
    return scene_pixels_.TextInk(text, font, Scale());
  }
  void SetCursorVisible(bool visible) { seat_.SetCursorVisible(visible); }

  // Covers every output, loads the form and delivers its timers and input
  // until the program ends.
  [[noreturn]] void Run(SaverForm& form);

  // Output and surface events (the listeners' side).
  void OutputDone(OutputSurface& out);
  void Configured(OutputSurface& out, int w, int h);
  void Closed(OutputSurface& out);
  // An output gone, by either way the compositor tells: its surface and
  // table entry go, and the scene moves to the stage chosen anew.
  void Drop(OutputSurface& out);
  void FrameDone(OutputSurface& out);
  void FormClose();

 private:
  struct Disconnect {
    void operator()(wl_display* display) const;
  };

  // GlobalsEvents
  void OutputAnnounced(std::uint32_t name, std::uint32_t version) override;
  void GlobalWithdrawn(std::uint32_t name) override;
  void SeatAnnounced(wl_seat* seat) override;
  void PlacesOffered() override;
  // InputEvents
  void PointerEntered(wl_surface* surface, double x, double y) override;
  void PointerMoved(double x, double y) override;
  void Clicked(bool pressed, double x, double y) override;
  void KeyPressed() override;

  void AskPlace(OutputSurface& out);
  void Cover(OutputSurface& out);
  // Buffers of the surface's current size and scale; all its pixels stale
  // when these change.
  void Relayout(OutputSurface& out);
  void Damage(OutputSurface& out, const PixelRect& r);
  void DamageScene(OutputSurface& out);
  // Marks `r` of the buffer attached to `surface` as changed.
  void Damage(wl_surface* surface, const PixelRect& r) const;
  // Draws and commits what is damaged, when the compositor is ready for it.
  void Paint(OutputSurface& out);
  void PaintSprites(OutputSurface& out);
  // Draws the sprite's part of the scene anew and commits it (to be shown
  // with its output's next commit); false while both its buffers are held.
  bool PaintSprite(OutputSurface& out, Sprite& sprite, const PixelRect& area, const SaverScene& scene);
  // What the output shows of the scene: the stage all of it, the others none.
  const SaverScene& SceneOn(const OutputSurface& out) const;
  // Redraws what the last event changed.
  void Repaint();
  // Tells the form when the stage's size is no longer `before`.
  void StageMayHaveChanged(TwipSize before);
  // A pointer position on a surface (logical pixels) in stage twips.
  std::optional<TwipPoint> StagePoint(double x, double y) const;

  // Declared first, so that it closes last, after every object on it.
  std::unique_ptr<wl_display, Disconnect> display_;
  bool answered_ = false;
  CompositorGlobals globals_{*this};
  SeatInput seat_{*this};
  OutputTable<OutputSurface> outputs_;
  SaverForm* form_ = nullptr;  // from Run on
  bool covering_ = false;      // from Run on: a new output gets its surface at once
  ScenePixels scene_pixels_;
  EventLoop loop_;
};

}  // namespace nupika::wayland
