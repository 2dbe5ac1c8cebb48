// A saver form as it is, with one more thing done once it has loaded: a
// backend lets go there of what only the load needed (the settings file
// read for it: a saver runs for hours and never reads it again).
#pragma once

#include <functional>
#include <utility>

#include "forms.h"

namespace nupika {

class AfterLoad final : public SaverForm {
 public:
  AfterLoad(SaverForm& form, std::function<void()> then) : form_(form), then_(std::move(then)) {}
  void Load() override {
    form_.Load();
    if (then_) then_();
  }
  std::vector<Timer*> Timers() override { return form_.Timers(); }
  void TimerTick(Timer& timer) override { form_.TimerTick(timer); }
  void KeyDown() override { form_.KeyDown(); }
  void MouseDown(float x, float y) override { form_.MouseDown(x, y); }
  void MouseUp(float x, float y) override { form_.MouseUp(x, y); }
  void MouseMove(float x, float y) override { form_.MouseMove(x, y); }
  void Close() override { form_.Close(); }
  void StageChanged() override { form_.StageChanged(); }
  const SaverScene& Scene() const override { return form_.Scene(); }
  std::vector<TwipRect> TakeDamage() override { return form_.TakeDamage(); }

 private:
  SaverForm& form_;
  std::function<void()> then_;
};

}  // namespace nupika
