// The stage the rules play on (StageMetrics) and its scale (DisplayScale)
// for a backend whose saver covers the monitors with one window: the
// primary monitor of the saver's layout, which is read from the system on
// first use (a start for the dialog never reads it) and which the saver
// window keeps up to date as the monitors change. While the saver draws in
// a daemon's window, the stage is that window whole, at its size at the
// moment asked (the daemon sizes it as it likes), at the layout's scale.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "device_scale.h"
#include "forms.h"
#include "screen_layout.h"

namespace nupika {

class SaverStage {
 public:
  explicit SaverStage(std::function<SaverLayout()> read_layout) : read_layout_(std::move(read_layout)) {}

  // The layout, read on the first call.
  SaverLayout& Layout() {
    if (!layout_) layout_ = read_layout_();
    return *layout_;
  }
  DeviceScale Scale() { return Layout().scale; }
  TwipSize Twips() {
    if (hosted_size_) {
      const PixelSize size = hosted_size_();
      return HostedLayout(size.w, size.h, Scale()).StageTwips();
    }
    return Layout().StageTwips();
  }

  // From now on the saver draws in a daemon's window, whose size `size`
  // tells when asked; an empty function: in its own window again.
  void DrawIn(std::function<PixelSize()> size) { hosted_size_ = std::move(size); }

 private:
  std::function<SaverLayout()> read_layout_;
  std::optional<SaverLayout> layout_;
  std::function<PixelSize()> hosted_size_;
};

}  // namespace nupika
