// The windows a backend can show, as the program describes them: their
// elements, timers and event handlers. A backend builds and draws what it
// finds here and forwards every event; it decides nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry.h"

namespace nupika {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The pictures built into the program.
// clang-format off
enum class Picture : int {
  None = -1,
  Nups1, Nups2, Nups3, Nups4, Nups5, Nups6, Nups7, Nups8,
  Hima1, Hima2, Hima3, Hima4,
  Icon,
};
// clang-format on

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

// A text element's face: the first of `families` the system has, the
// others standing in, in order, where it has not; `points` at the display's
// dpi. Characters that no family listed has come from whatever face the
// system has for them.
struct TextFont {
  std::span<const char* const> families;
  float points = 0;
  bool bold = false;
  bool italic = false;
};

// What the saver window shows, in drawing order: the pet, then the clock.
struct SaverScene {
  Picture pet_picture = Picture::None;
  TwipRect pet;
  std::string clock_text;
  TwipRect clock;
  // Unset: the default text colour, which on the black window shows nothing.
  std::optional<Rgb> clock_colour;
  TextFont clock_font;

  // Whether any of the clock is seen: it has a colour of its own and a text.
  bool ClockShown() const { return clock_colour && !clock_text.empty(); }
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
  // The system asks the window to go: it was closed, the session ends, or
  // a screen locker takes the screen.
  virtual void Close() = 0;
  // The stage (StageMetrics) may have another size now: the screens
  // changed, the daemon's window was resized, the stage's output changed or
  // another output became the stage. The backend draws everything anew after.
  virtual void StageChanged() = 0;

  virtual const SaverScene& Scene() const = 0;
  // The rectangles whose pixels changed since the last call.
  virtual std::vector<TwipRect> TakeDamage() = 0;
};

// One control of a dialog, as the backends build it.
enum class ElementKind {
  Panel,     // a frame, with its caption when it has one
  Picture,   // shows `picture`, at its own size
  Text,      // a borderless one-line text field on the dialog's colour
  CheckBox,  // a check box with its caption on the right
  Button,    // a push button
};

enum class ElementFont {
  Dialog,       // the system's default dialog font
  BoldGothic9,  // bold 9 point "ＭＳ Ｐゴシック", or the Japanese gothic that stands in for it
};

struct DialogElement {
  const char* name;
  ElementKind kind;
  int parent;        // index of the containing panel in the same table; -1: the dialog itself
  TwipRect rect;     // relative to the parent
  const char* text;  // UTF-8
  ElementFont font = ElementFont::Dialog;
  int tab = -1;  // place in the Tab key's round; -1: the Tab key passes it by
  bool read_only = false;
  std::optional<Rgb> face;  // a button's face colour, when not the system's
  Picture picture = Picture::None;
};

// An element's rectangle in the dialog's client area: its own position
// plus its panels'.
inline TwipRect ClientRect(const std::vector<DialogElement>& elements, int element) {
  TwipRect r = elements[static_cast<std::size_t>(element)].rect;
  for (int p = elements[static_cast<std::size_t>(element)].parent; p >= 0;
       p = elements[static_cast<std::size_t>(p)].parent) {
    r.left += elements[static_cast<std::size_t>(p)].rect.left;
    r.top += elements[static_cast<std::size_t>(p)].rect.top;
  }
  return r;
}

// The keys a dialog's rules tell apart; a backend maps its own key codes
// onto these.
enum class DialogKey {
  Tab,
  BackTab,  // Shift+Tab
  Escape,
  Enter,  // either Enter key
  Space,
  Other,  // any other key
};

// What became of a key, after the form has run its rules. A key that ends
// the program comes back as nothing at all.
struct KeyEffect {
  enum class Kind {
    Control,  // not the dialog's: the focused control acts on it as its kind does
    Focus,    // the backend moves the focus to `element`
    Click,    // `element` was clicked: read every box again
    Close,    // the dialog was asked to close
  };
  Kind kind = Kind::Control;
  int element = -1;
  friend bool operator==(const KeyEffect&, const KeyEffect&) = default;
};

// A modal dialog as a backend sees it. The backend builds one control per
// element, in table order (a later element lies over an earlier one), and
// reports the user's doings; the form's rules decide everything else.
class DialogForm {
 public:
  virtual ~DialogForm() = default;

  virtual const std::vector<DialogElement>& Elements() const = 0;
  virtual const char* Title() const = 0;
  virtual TwipSize ClientSize() const = 0;
  virtual Rgb Background() const = 0;

  // Runs before the window is first shown.
  virtual void Load() = 0;
  // Where the outer window's top-left goes on the screen, for a window of
  // this outer size.
  virtual TwipPoint OpeningPlace(TwipSize outer) = 0;
  // The window the dialog is to stay above, when the command names one;
  // the backend ignores a number that names no window.
  virtual std::optional<std::uint64_t> Owner() const = 0;

  // A check box's state: 0 clear, 1 checked, 2 greyed. Read it again after
  // every event: a rule may change any box.
  virtual int CheckValue(int element) const = 0;
  // The element that has the focus when the dialog opens.
  virtual int FirstFocus() const = 0;

  // A key went down while `focused` had the focus (-1: none of the
  // dialog's elements), before the control itself sees it. The form runs
  // whatever rule the key sets off and says what is left for the backend.
  virtual KeyEffect Key(DialogKey key, int focused) = 0;
  // The user clicked a check box or a button (a press and release of the
  // mouse on it, or the control's own key for a click), with the outer
  // window's top-left at `outer` (screen twips). Read every box again after.
  virtual void Press(int element, TwipPoint outer) = 0;
  // The title bar's close box, or Escape.
  virtual void Close() = 0;
};

}  // namespace nupika
