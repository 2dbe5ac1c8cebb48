// The seat's pointer and keyboard: what the user does, reported as places,
// clicks and keys, and the pointer's image hidden while the saver wants it.
#pragma once

#include <cstdint>

struct wl_seat;
struct wl_seat_listener;
struct wl_pointer;
struct wl_pointer_listener;
struct wl_keyboard;
struct wl_keyboard_listener;
struct wl_surface;

namespace nupika::wayland {

// Where the seat's input goes. Places are in logical pixels on the surface
// the pointer is over.
class InputEvents {
 public:
  // The pointer came onto `surface` (now PointerSurface()) at this place.
  virtual void PointerEntered(wl_surface* surface, double x, double y) = 0;
  virtual void PointerMoved(double x, double y) = 0;
  // A button went down or up where the pointer last was.
  virtual void Clicked(bool pressed, double x, double y) = 0;
  // A key went down while the saver shows.
  virtual void KeyPressed() = 0;

 protected:
  ~InputEvents() = default;
};

class SeatInput {
 public:
  explicit SeatInput(InputEvents& events) : events_(events) {}
  // Let go of, not destroyed: the connection closes anyway.
  ~SeatInput();
  SeatInput(const SeatInput&) = delete;
  SeatInput& operator=(const SeatInput&) = delete;

  // Takes over the seat and listens to it.
  void Attach(wl_seat* seat);
  void SetCursorVisible(bool visible);
  // Hides the pointer again on the surface it is over, while it is to be
  // hidden.
  void ApplyCursor();
  // The surface the pointer is over; null when none of the program's.
  wl_surface* PointerSurface() const { return entered_; }
  // The surface went: the pointer is over none of the program's.
  void SurfaceGone(wl_surface* surface);

 private:
  static const wl_seat_listener kSeat;
  static const wl_pointer_listener kPointer;
  static const wl_keyboard_listener kKeyboard;

  void Capabilities(std::uint32_t caps);
  void Entered(std::uint32_t serial, wl_surface* surface, double x, double y);
  void Moved(double x, double y);

  InputEvents& events_;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  bool cursor_visible_ = true;
  wl_surface* entered_ = nullptr;
  std::uint32_t enter_serial_ = 0;
  double pointer_x_ = 0, pointer_y_ = 0;
};

}  // namespace nupika::wayland
