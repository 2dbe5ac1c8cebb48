// The seat's pointer and keyboard: what the user does, reported as places,
// clicks and keys, the pointer's image hidden while the saver wants it, and
// where the focus stands (a locker takes it).
#pragma once

#include <cstdint>

#include "lock_rule.h"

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
  // The surface went: the pointer is over none of the program's. A focus
  // it had went with it, not to another program.
  void SurfaceGone(wl_surface* surface);
  // Where the focus stands for the program's surfaces, which demand the
  // keyboard or not; the next look tells the drops after this one.
  SeatFocus Look(bool keyboard_demanded);

 private:
  static const wl_seat_listener kSeat;
  static const wl_pointer_listener kPointer;
  static const wl_keyboard_listener kKeyboard;

  void Capabilities(std::uint32_t caps);
  void Entered(std::uint32_t serial, wl_surface* surface, double x, double y);
  void Moved(double x, double y);
  void KeyboardEntered(wl_surface* surface);
  void KeyboardLeft(wl_surface* surface);

  InputEvents& events_;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  bool cursor_visible_ = true;
  wl_surface* entered_ = nullptr;
  wl_surface* keyboard_focus_ = nullptr;
  bool pointer_was_here_ = false;
  bool keyboard_was_here_ = false;
  wl_surface* keyboard_left_ = nullptr;  // the surface the keyboard last left, until it enters one
  bool keyboard_dropped_ = false;        // since the last look
  std::uint32_t enter_serial_ = 0;
  double pointer_x_ = 0, pointer_y_ = 0;
};

}  // namespace nupika::wayland
