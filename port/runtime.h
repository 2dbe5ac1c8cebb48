// What the program asks of the system it runs on. Everything here is a fact
// or a service; the rules that use them live in startup/, settings/, saver/
// and dialog/, and one backend per system answers them: platform/fltk (X11),
// platform/wayland and platform/win32. Tests answer them with a fake of their
// own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_scale.h"
#include "file_system.h"
#include "forms.h"

namespace nupika {

class WaitingSystem;  // wait_sources.h

// The window a screen-saver daemon hands the saver to draw in: the one with
// this id, or the screen's root window.
struct HostWindow {
  bool root = false;
  std::uint32_t id = 0;  // when not the root window
  friend bool operator==(const HostWindow&, const HostWindow&) = default;
};

// Whether the system has a face for every character of a text.
enum class TextCoverage {
  Covered,  // some installed face has them all
  Missing,  // faces are installed, but none has them all
  NoFonts,  // no font is installed at all
};

// What a length of text is counted in.
enum class TextUnit { Byte, Utf16 };

// What the system says about saver daemons that hand over a window (as on
// X11): whether it has them at all, and the text of the variable in which
// the environment names such a window (unset: no variable).
struct SaverHostFacts {
  bool supported = false;
  std::optional<std::string> window_variable;
};

// Where the system's programs keep a user's own files (the XDG base
// directories): the environment's texts, unset: nothing; and whose they are.
struct UserConfigFacts {
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> home;
  std::uint32_t user = 0;  // the user the program runs as (0: the administrator)
};

// What stands at a path, with every link followed.
struct PathFacts {
  bool exists = false;  // something is there at the end of the links
  bool plain = false;   // a plain file
  std::uint32_t owner = 0;
  std::uint64_t size = 0;
  // The path the links lead to: the same path where it is no link, and
  // without links on the way where that is there to resolve.
  std::string reached;
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  // Another process of this program is already running.
  virtual bool PreviousInstance() = 0;
  // The argument text of the process, exactly as the system hands it over.
  virtual std::string CommandText() = 0;
  // The folder holding the running program file, as the system names it
  // (UTF-8); a trailing separator may or may not be present.
  virtual std::string ProgramFolder() = 0;
  // The path separator of this system's file names.
  virtual char PathSeparator() const = 0;
  // Prints the usage (or what a switch did) where the program has a
  // terminal to print to, and returns whether it did; a system that keeps
  // the command-text rules exactly (Windows) prints nothing.
  virtual bool PrintUsage(const std::string& /*text*/) { return false; }
  // Prints why the program could not do what it was asked, where it has a
  // place for errors (its error output).
  virtual void PrintError(const std::string& /*text*/) {}
  // Saver daemons that may have started the program to draw in their window.
  virtual SaverHostFacts SaverHost() = 0;
  // The waiting mode's system, where this system serves the mode (Linux);
  // nothing elsewhere.
  virtual WaitingSystem* Waiting() { return nullptr; }

  // The screen's size in twips.
  virtual TwipSize StageMetrics() = 0;
  // Where windows may stand on each screen (less task bars and panels), in
  // screen twips; the primary screen first.
  virtual std::vector<TwipRect> WorkAreas() = 0;
  // Whether an installed face has every character of `text` (UTF-8), for
  // a system that draws a text in one face; one that finds a face for each
  // character itself (Windows) says Covered.
  virtual TextCoverage Coverage(const std::string& /*text*/) { return TextCoverage::Covered; }
  // How the saver's twips map to the pixels of the screen it plays on.
  virtual DeviceScale DisplayScale() { return DeviceScale{}; }
  // The time of day in the user's own time format, with seconds (UTF-8).
  virtual std::string TimeOfDay() = 0;
  // Where the letters lie when `text` is drawn in `font` from its text
  // element's top-left corner, as the saver window draws it, in twips,
  // their softened edges included; nothing when it cannot tell (then the
  // element is placed as its box says).
  virtual std::optional<TwipRect> TextInk(const std::string& text, const TextFont& font) {
    (void)text;
    (void)font;
    return std::nullopt;
  }
  // Shows (true) or hides (false) the pointer one step and returns the new
  // display counter; the pointer is visible while the counter is 0 or more.
  // A system that keeps no such counter keeps a PointerCounter.
  virtual int ShowCursor(bool show) = 0;
  // The size in twips a picture element takes when it shows this picture.
  virtual TwipSize PictureSize(Picture picture) = 0;

  // The system's files, for one read or one replacement (file_system.h).
  virtual std::unique_ptr<FileSystem> Files() = 0;
  // An 8-bit text file's text as UTF-8, where the system takes 8-bit text
  // in a code page of its own (Windows); nothing where it takes the bytes
  // as they stand (Linux, whose files are UTF-8).
  virtual std::optional<std::string> CodePageText(std::string_view /*bytes*/) { return std::nullopt; }
  // What the length of a settings value is counted in: bytes, or UTF-16
  // characters where the system's own profile functions count those
  // (Windows).
  virtual TextUnit ValueUnit() const { return TextUnit::Byte; }

  // Where a user's own copy of the settings may go when the program's folder
  // is not theirs (settings_location.h), and who the user is; nothing on a
  // system that keeps such copies for the program itself (Windows'
  // VirtualStore).
  virtual std::optional<UserConfigFacts> UserConfig() { return std::nullopt; }
  // What is at `path` (a file or a folder); nothing where the system does
  // not tell.
  virtual std::optional<PathFacts> LookAtPath(const std::string& /*path*/) { return std::nullopt; }
  // Whether anything stands at `path` (a link counts, wherever it leads).
  virtual bool PathExists(const std::string& /*path*/) { return false; }
  // Makes `folder`, and any folder above it that is missing, for the user alone.
  virtual FileError MakeFolders(const std::string& /*folder*/) { return FileError::None; }

  // Stops the process at once: no closing handler, no further event.
  [[noreturn]] virtual void EndProgram() = 0;
  // The same, with this exit status where the system reports one. (Not
  // known to end: a fake one returns to its test.)
  virtual void EndProgramWithStatus(int /*status*/) { EndProgram(); }

  // Creates the window, runs its load handler, shows it and delivers its
  // events until it is gone.
  virtual void ShowModal(SaverForm& form) = 0;
  virtual void ShowModal(DialogForm& form) = 0;
  // A modal message box over the dialog that is showing, with one button
  // to close it (UTF-8).
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // Shows the form in a window of another program: draws it there, as that
  // window's size changes, and delivers its timers until the program ends.
  // The window's owner keeps the input.
  virtual void ShowHosted(SaverForm& form, const HostWindow& window) = 0;
};

}  // namespace nupika
