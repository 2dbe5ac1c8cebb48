// A lock always wins: what the saver makes of what its backend sees of the
// screen and the seat, as tables of facts in and verdicts out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lock_rule.h"

namespace nupika {
namespace {

const PixelRect kScreen{0, 0, 1024, 768};
// Two monitors side by side, as the root window spans them.
const PixelRect kTwoScreens{0, 0, 3840, 1080};

struct ShowingCase {
  const char* what;
  ScreenWhileShowing seen;
  ScreenVerdict verdict;
};

std::string Name(const ::testing::TestParamInfo<ShowingCase>& info) { return info.param.what; }

class WhileShowing : public ::testing::TestWithParam<ShowingCase> {};

TEST_P(WhileShowing, EndsForALockAndCoversEverythingElse) {
  EXPECT_EQ(JudgeScreen(GetParam().seen), GetParam().verdict);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    X11, WhileShowing,
    ::testing::Values(
        ShowingCase{"NothingAbove", {kScreen, false, {}}, ScreenVerdict::KeepShowing},
        ShowingCase{"ServerSaverOn", {kScreen, true, {}}, ScreenVerdict::End},
        ShowingCase{"ServerSaverOnUnderAPopup", {kScreen, true, {{{200, 300, 240, 120}, true}}}, ScreenVerdict::End},
        // i3lock: one unmanaged window over the whole screen.
        ShowingCase{"LockerWindow", {kScreen, false, {{kScreen, true}}}, ScreenVerdict::End},
        // XSecureLock's obscurer leaves a pixel all round.
        ShowingCase{"LockerWindowWithABorder", {kScreen, false, {{{1, 1, 1022, 766}, true}}}, ScreenVerdict::End},
        ShowingCase{"LockerWindowLargerThanTheScreen", {kScreen, false, {{{-10, -10, 2000, 2000}, true}}},
                    ScreenVerdict::End},
        ShowingCase{"LockerOverBothMonitors", {kTwoScreens, false, {{kTwoScreens, true}}}, ScreenVerdict::End},
        ShowingCase{"LockerBesideAPopup", {kScreen, false, {{{0, 0, 300, 80}, true}, {kScreen, true}}},
                    ScreenVerdict::End},
        ShowingCase{"Notification", {kScreen, false, {{{200, 300, 240, 120}, true}}}, ScreenVerdict::RaiseOver},
        // Full-screen, but the window manager's: a player or a game, not a lock.
        ShowingCase{"ManagedFullScreenWindow", {kScreen, false, {{kScreen, false}}}, ScreenVerdict::RaiseOver},
        // A whole monitor of two is a game's or a video's, not a lock's.
        ShowingCase{"UnmanagedOverOneMonitorOfTwo", {kTwoScreens, false, {{{0, 0, 1920, 1080}, true}}},
                    ScreenVerdict::RaiseOver},
        ShowingCase{"UnmanagedButAStripShort", {kScreen, false, {{{0, 0, 1024, 700}, true}}},
                    ScreenVerdict::RaiseOver},
        ShowingCase{"UnmanagedOffTheScreen", {kScreen, false, {{{1024, 0, 1024, 768}, true}}},
                    ScreenVerdict::RaiseOver},
        ShowingCase{"NoScreenKnown", {{}, false, {{kScreen, true}}}, ScreenVerdict::RaiseOver}),
    Name);
// clang-format on

struct StartCase {
  const char* what;
  std::vector<OtherWindow> windows;
  bool input_held_elsewhere;
  bool held;
};

std::string StartName(const ::testing::TestParamInfo<StartCase>& info) { return info.param.what; }

class AtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AtStart, ALockHoldsTheScreenOnlyWithItsWindowAndTheInput) {
  const StartCase& c = GetParam();
  EXPECT_EQ(LockHoldsTheScreen(c.windows, kScreen, c.input_held_elsewhere), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    X11, AtStart,
    ::testing::Values(StartCase{"LockerUp", {{kScreen, true}}, true, true},
                      StartCase{"ObscurerUp", {{{0, 0, 200, 20}, false}, {{1, 1, 1022, 766}, true}}, true, true},
                      // A menu or a game holds the keyboard: waited out.
                      StartCase{"GrabAlone", {{{0, 0, 200, 20}, true}}, true, false},
                      StartCase{"GrabAndAManagedFullScreenWindow", {{kScreen, false}}, true, false},
                      // Nothing holds the input: nothing is locked.
                      StartCase{"UnmanagedFullScreenWindowAlone", {{kScreen, true}}, false, false},
                      StartCase{"Nothing", {}, false, false}),
    StartName);

struct SeatCase {
  const char* what;
  SeatFocus focus;
  bool taken;     // while it shows
  bool withheld;  // at its first frame
};

std::string SeatName(const ::testing::TestParamInfo<SeatCase>& info) { return info.param.what; }

class Seat : public ::testing::TestWithParam<SeatCase> {};

TEST_P(Seat, ALockerThatTakesOrHoldsTheSeatWins) {
  const SeatCase& c = GetParam();
  EXPECT_EQ(SeatTaken(c.focus), c.taken);
  EXPECT_EQ(SeatWithheld(c.focus), c.withheld);
}

// On a seat with a keyboard and a pointer, each surface demanding the keyboard.
SeatFocus Both(bool keyboard_here, bool keyboard_was_here, bool keyboard_dropped, bool pointer_here,
               bool pointer_was_here) {
  return {.has_keyboard = true,
          .keyboard_here = keyboard_here,
          .keyboard_was_here = keyboard_was_here,
          .keyboard_dropped = keyboard_dropped,
          .pointer_here = pointer_here,
          .pointer_was_here = pointer_was_here,
          .keyboard_demanded = true};
}

SeatFocus PointerOnly(bool pointer_here, bool pointer_was_here) {
  return {.pointer_here = pointer_here, .pointer_was_here = pointer_was_here, .keyboard_demanded = true};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Wayland, Seat,
    ::testing::Values(
        SeatCase{"BothHere", Both(true, true, false, true, true), false, false},
        // swaylock 1.7's input inhibitor on sway 1.7: both go; sway gives
        // the keys back to the overlay at once, the pointer stays away.
        SeatCase{"BothDroppedKeysGivenBack", Both(true, true, true, false, true), true, false},
        SeatCase{"BothLeft", Both(false, true, true, false, true), true, false},
        // A session lock: the keys go, wherever the pointer is.
        SeatCase{"KeyboardLeft", Both(false, true, true, true, true), true, false},
        // The keys went and came back, the pointer stayed: nothing took the seat.
        SeatCase{"KeyboardDroppedPointerStays", Both(true, true, true, true, true), false, false},
        // The pointer crossed onto an output not covered yet: the keys are still the saver's.
        SeatCase{"PointerLeftKeyboardStays", Both(true, true, false, false, true), false, false},
        SeatCase{"PointerLeftOnASeatWithoutKeyboard", PointerOnly(false, true), true, false},
        SeatCase{"PointerHereOnASeatWithoutKeyboard", PointerOnly(true, true), false, false},
        // Started under a lock: the compositor never gave the saver the keys.
        SeatCase{"KeyboardNeverCame", Both(false, false, false, false, false), false, true},
        SeatCase{"KeyboardNeverCamePointerDid", Both(false, false, false, true, true), false, true},
        // A fullscreen window may stay unfocused: nothing tells.
        SeatCase{"KeyboardNeverCameToAWindow",
                 {.has_keyboard = true, .pointer_here = true, .pointer_was_here = true}, false, false},
        SeatCase{"NoKeyboardAtAll", PointerOnly(false, false), false, false},
        SeatCase{"NothingOnTheSeat", {}, false, false}),
    SeatName);
// clang-format on

}  // namespace
}  // namespace nupika
