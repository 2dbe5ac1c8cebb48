// A lock always wins: when a screen locker takes the screen or the seat,
// the saver ends at once, so that the user sees the lock, and while one
// holds them the saver does not show at all. The backends report what
// their system lets them see; these rules say what it means. Everything
// that starts the saver (the saver's own start, a waiting process about to
// start it) asks the same questions.
#pragma once

#include <vector>

#include "device_scale.h"

namespace nupika {

// A top-level window of another program (X11), as the server describes it.
struct OtherWindow {
  PixelRect rect;          // on the screen
  bool unmanaged = false;  // override-redirect: placed by its program past any window manager
};

// Whether the window is a locker's screen: placed past the window manager,
// as every locker places its own, and over all of the screen but for a
// sliver (a locker may leave a pixel's border, so that a compositor does
// not take it for a full-screen game). A notification, a menu or any
// managed window is none.
bool IsLockerScreen(const OtherWindow& window, const PixelRect& screen);

// What an X11 saver window sees of the screen while it shows.
struct ScreenWhileShowing {
  PixelRect screen;                // the whole screen, every monitor
  bool server_saver_on = false;    // the X server's own screen saver came on (xss-lock's locker starts now)
  std::vector<OtherWindow> above;  // others' viewable windows that stand above the saver's
};

// How focus on a Wayland seat stands for the saver's surfaces.
struct SeatFocus {
  bool has_keyboard = false;       // the seat has a keyboard
  bool keyboard_here = false;      // one of the saver's surfaces has the keyboard focus now
  bool keyboard_was_here = false;  // one had it since the saver showed
  // Since the last look, the keyboard focus left the saver's surfaces other
  // than for another of them, whether or not it is back (sway 1.7 gives it
  // back to an overlay even while a locker's input inhibitor holds the seat).
  bool keyboard_dropped = false;
  bool pointer_here = false;       // the pointer is over one of the saver's surfaces now
  bool pointer_was_here = false;   // it was over one since the saver showed
  bool keyboard_demanded = false;  // the surfaces ask for the keyboard for themselves (layer shell)
};

// What the saver does about what it sees.
enum class ScreenVerdict {
  KeepShowing,
  RaiseOver,  // another window (a popup) stands above the saver: cover it again
  End,        // a lock took the screen
};

// X11, while the saver shows: the server's own saver coming on is what a
// locker run by xss-lock starts on, and a locker's screen mapped or raised
// over the saver is one started by hand; either ends the saver, so that the
// locker has the keyboard and pointer and is seen. Any other window above
// is covered again.
ScreenVerdict JudgeScreen(const ScreenWhileShowing& seen);

// X11, before the saver shows: a locker's screen is up and another program
// holds the keyboard or the pointer. A grab alone is a menu or a game's and
// is waited out; a locker's screen alone locks nothing.
bool LockHoldsTheScreen(const std::vector<OtherWindow>& windows, const PixelRect& screen, bool input_held_elsewhere);

// Wayland, while the saver shows: the keyboard focus left every surface of
// the saver and stayed away (the session-lock protocol, a locker that
// holds the seat), or the pointer left them all while the keyboard was
// dropped too or the seat has none (a locker's input inhibitor: both go at
// once). The pointer alone crossing onto an output not yet covered, or any
// focus moving between the saver's own surfaces, is no loss: this is asked
// once the compositor's events of the moment are all read.
bool SeatTaken(const SeatFocus& focus);

// Wayland, once the saver's first frame is on the screen: surfaces that
// demand the keyboard did not get it, although the seat has one: another
// program holds the seat (a locker). Without such a demand (a fullscreen
// window, which the compositor may leave unfocused) or a keyboard, nothing
// tells, and the saver shows.
bool SeatWithheld(const SeatFocus& focus);

}  // namespace nupika
