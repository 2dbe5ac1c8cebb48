// The saver on a Wayland compositor: one black surface on every output, the
// scene on the stage's, input from the seat forwarded to the form, and a
// loop that waits on the display and the timer schedule together. This is
// where those objects meet: each reports here, and here the form is told.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "compositor_globals.h"
#include "device_scale.h"
#include "event_loop.h"
#include "forms.h"
#include "output_surface.h"
#include "output_table.h"
#include "seat_input.h"
#include "surface_painter.h"

struct wl_display;

namespace nupika::wayland {

class SaverSurfaces final : private GlobalsEvents, private OutputEvents, private InputEvents {
 public:
  // Takes over the connection.
  explicit SaverSurfaces(wl_display* display);
  ~SaverSurfaces();

  // The compositor answered in time and offers what the saver needs: shared
  // memory buffers and a shell to cover an output with.
  bool Usable() const;

  TwipSize StageTwips() const;
  DeviceScale Scale() const;
  TwipRect TextInk(const std::string& text, const TextFont& font) { return painter_.TextInk(text, font, Scale()); }
  void SetCursorVisible(bool visible) { seat_.SetCursorVisible(visible); }

  // Covers every output, loads the form and delivers its timers and input
  // until the program ends, or a locker takes or holds the seat.
  [[noreturn]] void Run(SaverForm& form);

 private:
  struct Disconnect {
    void operator()(wl_display* display) const;
  };

  // GlobalsEvents
  void OutputAnnounced(std::uint32_t name, std::uint32_t version) override;
  void GlobalWithdrawn(std::uint32_t name) override;
  void SeatAnnounced(wl_seat* seat) override;
  void PlacesOffered() override;
  // OutputEvents
  void OutputDone(OutputSurface& out) override;
  void SurfaceConfigured(OutputSurface& out) override;
  void SurfaceClosed(OutputSurface& out) override;
  void CloseAsked() override;
  // InputEvents
  void PointerEntered(wl_surface* surface, double x, double y) override;
  void PointerMoved(double x, double y) override;
  void Clicked(bool pressed, double x, double y) override;
  void KeyPressed() override;

  // An output gone, by either way the compositor tells: its surface and
  // table entry go, and the scene moves to the stage chosen anew.
  void Drop(OutputSurface& out);
  void Paint(OutputSurface& out);
  // What the output shows of the scene: the stage all of it, the others none.
  const SaverScene& SceneOn(const OutputSurface& out) const;
  // Redraws what the last event changed.
  void Repaint();
  // Tells the form when the stage's size is no longer `before`.
  void StageMayHaveChanged(TwipSize before);
  // Every surface's first frame is on the screen (or none was drawn).
  bool FirstFramesShown() const;
  // Where the seat's focus stands for the saver's surfaces (lock_rule.h),
  // its drops since the last time asked.
  SeatFocus SeatNow();
  // A pointer position on a surface (logical pixels) in stage twips.
  std::optional<TwipPoint> StagePoint(double x, double y) const;

  // Declared first, so that it closes last, after every object on it.
  std::unique_ptr<wl_display, Disconnect> display_;
  bool answered_ = false;
  CompositorGlobals globals_{*this};
  SeatInput seat_{*this};
  SurfacePainter painter_{globals_};
  OutputTable<OutputSurface> outputs_;
  EventLoop loop_;
  SaverForm* form_ = nullptr;  // from Run on
  bool covering_ = false;      // from Run on: a new output gets its surface at once
};

}  // namespace nupika::wayland
