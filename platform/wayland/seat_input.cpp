/*
 * Follows the pointer and keyboard of one seat, passes their events on through InputEvents, and
 * records which surface has each focus. Attach starts it; the seat's capabilities then create and
 * destroy the devices, whose enter and leave events update the record. Look hands that record out
 * as a SeatFocus, from which the caller judges whether the seat was taken. SurfaceGone has to be
 * told of a surface that goes, so that its loss does not count as focus lost.
 */
#include "seat_input.h"

#include <unistd.h>
#include <wayland-client.h>

#include <initializer_list>

namespace nupika::wayland {

// libwayland calls these tables by event number, so the order is the protocol's and events of no
// interest still need an empty handler.
const wl_seat_listener SeatInput::kSeat = {
    [](void* d, wl_seat*, std::uint32_t caps) { static_cast<SeatInput*>(d)->Capabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};

// Positions arrive as 24.8 fixed point: a raw 384 is 1.5 logical pixels. Leaving clears entered_
// but not pointer_was_here_, which is how Look can tell a pointer that left from one that never
// came.
const wl_pointer_listener SeatInput::kPointer = {
    [](void* d, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
      static_cast<SeatInput*>(d)->Entered(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_surface*) { static_cast<SeatInput*>(d)->entered_ = nullptr; },
    [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
      static_cast<SeatInput*>(d)->Moved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
      // A button event carries no position, so the one from the last enter or motion is used.
      // Which button it was makes no difference.
      SeatInput& seat = *static_cast<SeatInput*>(d);
      seat.events_.Clicked(state == WL_POINTER_BUTTON_STATE_PRESSED, seat.pointer_x_, seat.pointer_y_);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The descriptor belongs to the receiver, so it is closed even though it goes unread; otherwise
// each key map sent would leak one.
const wl_keyboard_listener SeatInput::kKeyboard = {
    // The key map: the saver needs no key's meaning, only that one went down.
    [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); },
    // Keys already held at focus (the one that started the saver) are not
    // presses: only a key that goes down while the saver shows ends it.
    [](void* d, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
      static_cast<SeatInput*>(d)->KeyboardEntered(surface);
    },
    [](void* d, wl_keyboard*, std::uint32_t, wl_surface* surface) {
      static_cast<SeatInput*>(d)->KeyboardLeft(surface);
    },
    [](void* d, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
      // Releases are ignored, so letting go of a key held since before the focus came does not
      // count either.
      if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<SeatInput*>(d)->events_.KeyPressed();
    },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The devices go before the seat they came from. The connection must still be open here.
SeatInput::~SeatInput() {
  for (void* proxy : {static_cast<void*>(pointer_), static_cast<void*>(keyboard_), static_cast<void*>(seat_)}) {
    if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
  }
}

// Takes the seat over: the destructor destroys it. The listeners keep `this`, so the object must
// stay at its address.
void SeatInput::Attach(wl_seat* seat) {
  seat_ = seat;
  wl_seat_add_listener(seat_, &kSeat, this);
}

// The event gives the whole set each time, not the change, so it is compared with the devices
// held. After 3 (pointer and keyboard), a 1 destroys the keyboard and leaves the pointer as it is.
void SeatInput::Capabilities(std::uint32_t caps) {
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointer, this);
  } else if (!pointer && pointer_) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    entered_ = nullptr;
    pointer_was_here_ = false;  // the device went, not to another program
  }
  if (keyboard && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
  } else if (!keyboard && keyboard_) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    keyboard_focus_ = nullptr;
    keyboard_was_here_ = false;
    keyboard_left_ = nullptr;
    keyboard_dropped_ = false;  // the device went, not to another program
  }
}

void SeatInput::Entered(std::uint32_t serial, wl_surface* surface, double x, double y) {
  // Hidden anew on every surface it enters: the cursor is the surface's.
  enter_serial_ = serial;
  // Serial and surface are both stored before ApplyCursor, which needs them: the compositor
  // ignores a cursor request that lacks the serial of the latest enter.
  entered_ = surface;
  pointer_was_here_ = pointer_was_here_ || surface != nullptr;
  ApplyCursor();
  pointer_x_ = x;
  pointer_y_ = y;
  events_.PointerEntered(surface, x, y);
}

void SeatInput::Moved(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  events_.PointerMoved(x, y);
}

void SeatInput::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  ApplyCursor();
}

// A null surface hides the pointer. While the pointer is on none of the surfaces nothing is sent;
// the next Entered calls this again.
void SeatInput::ApplyCursor() {
  // Shown again only as the program ends, when the compositor gives the
  // pointer its own look back.
  if (!cursor_visible_ && pointer_ && entered_) wl_pointer_set_cursor(pointer_, enter_serial_, nullptr, 0, 0);
}

// Clears the "was here" marks along with the focus, so that a surface taken away with its output
// does not look like a focus that went to another program. Focus on a different surface stays as
// it is.
void SeatInput::SurfaceGone(wl_surface* surface) {
  if (entered_ == surface) {
    entered_ = nullptr;
    pointer_was_here_ = false;
  }
  if (keyboard_focus_ == surface) {
    keyboard_focus_ = nullptr;
    keyboard_was_here_ = false;
  }
  if (keyboard_left_ == surface) keyboard_left_ = nullptr;
}

// Leaving A and entering B before the next Look cancels the drop; leaving A and coming back to A
// keeps it, so even a short loss is reported.
void SeatInput::KeyboardEntered(wl_surface* surface) {
  // Onto another of the program's surfaces, the focus only moved.
  if (keyboard_left_ && surface != keyboard_left_) keyboard_dropped_ = false;
  keyboard_left_ = nullptr;
  keyboard_focus_ = surface;
  keyboard_was_here_ = keyboard_was_here_ || surface != nullptr;
}

void SeatInput::KeyboardLeft(wl_surface* surface) {
  keyboard_focus_ = nullptr;
  keyboard_left_ = surface;
  keyboard_dropped_ = true;
}

// Reading uses up the drop: a second call reports none until the keyboard leaves again. The other
// fields are the present state and stay. Call it once the pending events are read, or a focus
// halfway between two of the program's surfaces is reported as dropped.
SeatFocus SeatInput::Look(bool keyboard_demanded) {
  SeatFocus focus;
  focus.keyboard_dropped = keyboard_dropped_;
  keyboard_dropped_ = false;
  focus.has_keyboard = keyboard_ != nullptr;
  focus.keyboard_here = keyboard_focus_ != nullptr;
  focus.keyboard_was_here = keyboard_was_here_;
  focus.pointer_here = entered_ != nullptr;
  focus.pointer_was_here = pointer_was_here_;
  focus.keyboard_demanded = keyboard_demanded;
  return focus;
}

}  // namespace nupika::wayland
