// The windows a backend can show, as the program describes them: their
// elements, timers and event handlers. A backend builds and draws what it
// finds here and forwards every event; it decides nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nupika {

// Positions and sizes are in twips (1/1440 inch), single precision; a
// DeviceScale (device_scale.h) maps them to a display's pixels.
struct TwipSize {
  float width = 0;
  float height = 0;
};

struct TwipRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;

  bool Empty() const { return !(width > 0 && height > 0); }
  bool Contains(float x, float y) const {
    return !Empty() && x >= left && x < left + width && y >= top && y < top + height;
  }
  friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The pictures built into the program.
enum class Picture : int {
  None = -1,
  Nups1, Nups2, Nups3, Nups4, Nups5, Nups6, Nups7, Nups8,
  Hima1, Hima2, Hima3, Hima4,
  Icon,
};

// A periodic timer: interval in milliseconds (0 = off) that may change at
// any time, and a text tag. The backend watches it so a change takes effect
// at once. The tolerance is how many milliseconds a tick may wait so that it
// shares a wakeup with another timer's tick (see TimerSchedule).
class Timer {
 public:
  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(int ms) {
    interval_ = ms > 0 ? ms : 0;
    if (watcher_) watcher_();
  }
  int Interval() const { return interval_; }
  void SetTolerance(int ms) { tolerance_ = ms > 0 ? ms : 0; }
  int Tolerance() const { return tolerance_; }
  void Watch(std::function<void()> watcher) { watcher_ = std::move(watcher); }

  std::string tag;

 private:
  int interval_ = 0;
  int tolerance_ = 0;
  std::function<void()> watcher_;
};

// What the saver window shows, in drawing order: the pet, then the clock.
struct SaverScene {
  Picture pet_picture = Picture::None;
  TwipRect pet;
  std::string clock_text;
  TwipRect clock;
  // Unset: the default text colour, which on the black window shows nothing.
  std::optional<Rgb> clock_colour;
};

// The saver window as a backend sees it.
class SaverForm {
 public:
  virtual ~SaverForm() = default;

  virtual void Load() = 0;
  virtual std::vector<Timer*> Timers() = 0;
  virtual void TimerTick(Timer& timer) = 0;
  virtual void KeyDown() = 0;
  virtual void MouseDown(float x, float y) = 0;
  virtual void MouseUp(float x, float y) = 0;
  virtual void MouseMove(float x, float y) = 0;

  virtual const SaverScene& Scene() const = 0;
  // The rectangles whose pixels changed since the last call.
  virtual std::vector<TwipRect> TakeDamage() = 0;
};

}  // namespace nupika
