#include "saver_surfaces.h"

#include <wayland-client.h>

#include <cmath>

#include "scene_pixels.h"
#include "session_facts.h"

namespace nupika::wayland {

namespace {

TimerSchedule::Ms Now() { return TimerSchedule::SteadyNow(); }

// How long the start waits for the compositor to show the first frame
// before it asks where the keyboard is: a frame or two, with room for a
// busy machine; a saver under a lock ends within it.
constexpr TimerSchedule::Ms kFirstFrameWaitMs = 300;

}  // namespace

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

// ------------------------------------------------------------------ the globals

void SaverSurfaces::OutputAnnounced(std::uint32_t name, std::uint32_t version) {
  OutputEvents& events = *this;
  OutputSurface& out =
      outputs_.Add(name, std::make_unique<OutputSurface>(name, globals_.BindOutput(name, version), globals_, events));
  out.AskPlace();
  if (covering_) out.Cover();
}

void SaverSurfaces::GlobalWithdrawn(std::uint32_t name) {
  if (OutputSurface* out = outputs_.Find(name)) Drop(*out);
}

void SaverSurfaces::SeatAnnounced(wl_seat* seat) { seat_.Attach(seat); }

void SaverSurfaces::PlacesOffered() {
  for (const auto& entry : outputs_.Entries()) entry.surface->AskPlace();
}

// ------------------------------------------------------------------ the outputs

void SaverSurfaces::Drop(OutputSurface& out) {
  seat_.SurfaceGone(out.Canvas().surface);
  const TwipSize stage = StageTwips();
  const bool was_stage = outputs_.Remove(out.Id());
  // The scene goes on on the stage chosen anew, as the rules' next step
  // finds it.
  if (!was_stage) return;
  StageMayHaveChanged(stage);
  if (OutputSurface* stage_now = outputs_.StageSurface(); stage_now && form_) {
    painter_.DamageScene(stage_now->Canvas(), form_->Scene());
  }
}

void SaverSurfaces::OutputDone(OutputSurface& out) {
  // A compositor puts its own pointer image back as the outputs change
  // (sway does for every output added, to load the image at its scale),
  // without a new enter: the hidden pointer is hidden again.
  seat_.ApplyCursor();
  if (!out.Configured()) return;
  const TwipSize stage = StageTwips();
  out.Relayout();
  StageMayHaveChanged(stage);
}

void SaverSurfaces::SurfaceConfigured(OutputSurface& out) {
  const TwipSize stage = StageTwips();
  out.Relayout();
  StageMayHaveChanged(stage);
  Paint(out);
}

void SaverSurfaces::SurfaceClosed(OutputSurface& out) {
  // Nothing more is drawn there.
  Drop(out);
}

void SaverSurfaces::CloseAsked() {
  if (form_) form_->Close();
}

void SaverSurfaces::StageMayHaveChanged(TwipSize before) {
  const TwipSize now = StageTwips();
  if (!form_ || (now.width == before.width && now.height == before.height)) return;
  form_->StageChanged();
  Repaint();
}

const SaverScene& SaverSurfaces::SceneOn(const OutputSurface& out) const {
  static const SaverScene kNothing;
  return form_ && &out == outputs_.StageSurface() ? form_->Scene() : kNothing;
}

void SaverSurfaces::Paint(OutputSurface& out) { painter_.Paint(out.Canvas(), SceneOn(out)); }

// ------------------------------------------------------------------ the stage

TwipSize SaverSurfaces::StageTwips() const {
  const OutputSurface* stage = outputs_.StageSurface();
  return stage ? stage->Twips() : TwipSize{};
}

DeviceScale SaverSurfaces::Scale() const {
  const OutputSurface* stage = outputs_.StageSurface();
  return stage ? stage->Scale() : DeviceScale();
}

std::optional<TwipPoint> SaverSurfaces::StagePoint(double x, double y) const {
  const OutputSurface* stage = outputs_.StageSurface();
  const OutputSurface* on = OutputSurface::Of(seat_.PointerSurface());
  if (!on || !stage) return std::nullopt;
  // Whole device pixels of the stage, as an X server reports them; on
  // another output, beyond the stage by that output's place.
  const double factor = stage->Factor();
  const int px = static_cast<int>(std::floor((on->PlaceX() - stage->PlaceX() + x) * factor));
  const int py = static_cast<int>(std::floor((on->PlaceY() - stage->PlaceY() + y) * factor));
  SaverLayout layout;  // pixels counted from the stage's corner
  layout.scale = stage->Scale();
  return TwipPoint{layout.StageX(px), layout.StageY(py)};
}

// ----------------------------------------------------------------------- input

void SaverSurfaces::PointerEntered(wl_surface* surface, double x, double y) {
  if (const OutputSurface* on = OutputSurface::Of(surface)) outputs_.PointerOn(on->Id());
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

// ------------------------------------------------------------------- the loop

void SaverSurfaces::Repaint() {
  if (!form_) return;
  const std::vector<TwipRect> damage = form_->TakeDamage();
  OutputSurface* stage = outputs_.StageSurface();
  if (!stage || damage.empty()) return;
  const DeviceScale scale = stage->Scale();
  for (const TwipRect& r : damage) painter_.Damage(stage->Canvas(), scale.ToPixels(r));
  Paint(*stage);
}

void SaverSurfaces::Run(SaverForm& form) {
  covering_ = true;
  for (const auto& entry : outputs_.Entries()) entry.surface->Cover();
  // Each surface's size, from its first configure; a compositor that stops
  // answering now is as good as gone.
  if (!RoundtripBy(display_.get(), Now() + kCompositorAnswerMs)) ConnectionLost();
  form_ = &form;
  form.Load();
  loop_.Drive(form);
  if (OutputSurface* stage = outputs_.StageSurface()) painter_.DamageScene(stage->Canvas(), form.Scene());
  const auto paint_all = [this] {
    for (const auto& entry : outputs_.Entries()) Paint(*entry.surface);
  };
  // By the time it shows the first frame, the compositor has given the
  // keyboard to surfaces that demand it, unless another program (a locker)
  // holds the seat: then the saver ends under the lock, seen by nobody. A
  // locked compositor may show no frame of the saver's at all.
  paint_all();
  DispatchUntil(display_.get(), Now() + kFirstFrameWaitMs, [this] { return FirstFramesShown(); });
  if (!RoundtripBy(display_.get(), Now() + kCompositorAnswerMs)) ConnectionLost();
  if (SeatWithheld(SeatNow())) form.Close();
  loop_.Run(
      [this, paint_all] {
        paint_all();
        // Every event of the moment is read: a focus that only moved between
        // the saver's own surfaces is back on one of them.
        if (SeatTaken(SeatNow())) form_->Close();
      },
      [this] { Repaint(); },
      [this] {
        const OutputSurface* stage = outputs_.StageSurface();
        return stage && PrepareNextPetPicture(stage->Scale());
      });
}

bool SaverSurfaces::FirstFramesShown() const {
  for (const auto& entry : outputs_.Entries()) {
    if (entry.surface->Canvas().frame) return false;
  }
  return true;
}

SeatFocus SaverSurfaces::SeatNow() { return seat_.Look(globals_.LayerShell() != nullptr); }

}  // namespace nupika::wayland
