// Which "pelvo.ini" is the settings file. Beside the program while the user
// may write there, as ever; a program installed for the whole system (whose
// folder is root's) keeps each user's settings in a copy of their own, the
// way Windows' VirtualStore does for a saver in its system folder.
#pragma once

#include <optional>
#include <string>

#include "runtime.h"

namespace nupika {

struct SettingsLocation {
  // The settings file: OK stores here, and the program reads it once it is
  // there.
  std::string file;
  // Where the settings are read from now: `file`, or, until the first store
  // makes the user's copy, the file beside the program, whose text that
  // store starts from so that every other line carries over.
  std::string read_from;
  // The folder the first store makes before it writes; "" for none.
  std::string make_folder;
  friend bool operator==(const SettingsLocation&, const SettingsLocation&) = default;
};

// The folder of a user's own copy, "<config home>/nupika", by the XDG rule:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; nothing
// when neither gives one.
std::optional<std::string> UserSettingsFolder(const UserConfigFacts& facts);

// The location by the facts the runtime gives: the file beside the program
// whenever the user may write its folder or that file, or the system keeps such copies
// itself (Windows), or there is no home to keep one in.
SettingsLocation LocateSettings(Runtime& runtime);

}  // namespace nupika
