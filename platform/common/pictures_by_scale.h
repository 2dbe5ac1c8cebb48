// The built-in pictures as displays of each scale show them, each made once,
// on first use, into a backend's own kind of picture (a pixmap in the X
// server, a DIB section, pixel words for a buffer). The backend only makes
// and frees its picture; which set is shown, when a picture is made and
// what stands for none are decided here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "device_scale.h"
#include "forms.h"
#include "picture_sets.h"

namespace nupika {

template <class Native>
class PicturesByScale {
 public:
  struct Shown {
    Native native{};
    int w = 0;
    int h = 0;
    PixelRect ink;  // its part that is not black, from its corner
  };
  // The backend's picture of the decoded pixels (it may keep them);
  // nullopt where it cannot make one.
  using Make = std::function<std::optional<Native>(RgbPicture&& pixels)>;
  using Free = std::function<void(Native&)>;

  PicturesByScale(PictureFileSource files, Make make, Free free = {})
      : files_(std::move(files)), make_(std::move(make)), free_(std::move(free)) {}
  PicturesByScale(const PicturesByScale&) = delete;
  PicturesByScale& operator=(const PicturesByScale&) = delete;
  ~PicturesByScale() {
    if (!free_) return;
    for (auto& [key, shown] : made_) {
      if (shown) free_(shown->native);
    }
  }

  // The picture at this scale (the matching set, resized once where none
  // matches); null for Picture::None and for one that does not decode or
  // could not be made, which is not tried again.
  const Shown* Find(Picture picture, const DeviceScale& scale) {
    if (picture == Picture::None) return nullptr;
    const auto key = std::make_pair(scale.Dpi(), static_cast<int>(picture));
    auto found = made_.find(key);
    if (found == made_.end()) found = made_.emplace(key, MakeOne(picture, scale)).first;
    return found->second ? &*found->second : nullptr;
  }

  // Makes one pet frame at this scale that is not made yet; false when all
  // of them are. Made on first use instead, a frame costs the step that
  // first shows it its decoding (milliseconds at 200 %), in the middle of
  // the walk: a backend calls this while it has nothing else to do.
  bool PrepareNextPetFrame(const DeviceScale& scale) {
    int& next = next_frame_[scale.Dpi()];
    if (next > static_cast<int>(Picture::Hima4)) return false;
    Find(static_cast<Picture>(next++), scale);
    return true;
  }

 private:
  std::optional<Shown> MakeOne(Picture picture, const DeviceScale& scale) {
    RgbPicture pixels = LoadPicture(picture, scale, files_);
    if (pixels.Empty()) return std::nullopt;
    const int w = pixels.width, h = pixels.height;
    const PixelRect ink = pixels.ink;
    std::optional<Native> native = make_(std::move(pixels));
    if (!native) return std::nullopt;
    return Shown{std::move(*native), w, h, ink};
  }

  PictureFileSource files_;
  Make make_;
  Free free_;
  std::map<std::pair<int, int>, std::optional<Shown>> made_;  // by dpi and picture
  std::map<int, int> next_frame_;                             // by dpi: the pet frame to make next
};

}  // namespace nupika
