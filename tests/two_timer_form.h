// A saver form of two timers and nothing else, recording its ticks: what
// the timer schedule and the wake loop are tested on.
#pragma once

#include <string>
#include <vector>

#include "forms.h"

namespace nupika {

class TwoTimerForm final : public SaverForm {
 public:
  void Load() override {}
  std::vector<Timer*> Timers() override { return {&a, &b}; }
  void TimerTick(Timer& timer) override {
    ticks.push_back(&timer);
    trace.push_back(timer.tag);
  }
  void KeyDown() override {}
  void MouseDown(float, float) override {}
  void MouseUp(float, float) override {}
  void MouseMove(float, float) override {}
  void Close() override {}
  void StageChanged() override {}
  const SaverScene& Scene() const override { return scene; }
  std::vector<TwipRect> TakeDamage() override { return {}; }

  Timer a, b;
  SaverScene scene;
  std::vector<const Timer*> ticks;  // each tick's timer
  std::vector<std::string> trace;   // each tick's timer's tag, and what a test adds
};

}  // namespace nupika
