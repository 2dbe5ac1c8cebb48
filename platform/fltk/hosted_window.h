#pragma once

#include "x11.h"

#include "forms.h"
#include "runtime.h"
#include "scene_painter.h"
#include "timer_schedule.h"
#include "wake_loop.h"
#include "x_connection.h"

namespace nupika::fltk {

// The saver drawn in a window of a saver daemon (or the root window): with
// that window's visual and depth, at its size as it changes. The daemon owns
// the window, the input and the pointer: nothing here grabs, hides the
// pointer or listens to input. SIGTERM and SIGINT end the program.
class HostedWindow final : private WakeBackend {
 public:
  // `scale`: the display's, which the scene is drawn at.
  HostedWindow(SaverForm& form, const HostWindow& host, DeviceScale scale)
      : form_(form), host_(host), painter_(form, layout_) {
    layout_.scale = scale;
  }
  ~HostedWindow() override;
  HostedWindow(const HostedWindow&) = delete;
  HostedWindow& operator=(const HostedWindow&) = delete;

  // Takes the window, loads the form and draws it until the program ends;
  // returns at once when there is no such window to draw in.
  void Run();

  // The window's size in pixels, as the server last reported it.
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  bool Attach();
  void Handle(const XEvent& event);
  void MakeCurrent();
  void DrawAll();
  // The wake loop's steps.
  bool Dispatch() override;
  void Repaint() override;
  bool FrameWaiting() const override { return !pictures_ready_; }
  void PrepareFrame() override { pictures_ready_ = ConnectionSteps::PrepareFrame(layout_.scale); }
  bool Wait(std::optional<TimerSchedule::Ms> until) override { return connection_.Wait(until); }
  // The whole window is the stage.
  void Resized(int w, int h);

  SaverForm& form_;
  HostWindow host_;
  SaverLayout layout_;
  ScenePainter painter_;  // after the layout it draws by
  TimerSchedule schedule_;
  Window xid_ = 0;
  GC gc_ = nullptr;
  int w_ = 0;
  int h_ = 0;
  bool exposed_ = false;
  bool pictures_ready_ = false;
  ConnectionSteps connection_;
};

}  // namespace nupika::fltk
