// Which "pelvo.ini" is the settings file. Beside the program where the
// program's folder (or that file) is the user's own: a build, a copy, an
// install into the user's home. A program installed for the whole system
// (a package, an install into /usr/local) keeps each user's settings in a
// copy of their own, the administrator's too, so that nothing is ever
// written into a system folder; the way Windows' VirtualStore does for a
// saver in its system folder.
#pragma once

#include <optional>
#include <string>

#include "runtime.h"

namespace nupika {

struct SettingsLocation {
  // The settings file: OK stores here, and the program reads it once it is
  // there; "" where there is none (no home to keep the user's copy in).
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

// Whether what is at `path` is the user's own: theirs, and, for the
// administrator, who owns every system folder, inside their home (a home of
// "/" holds the whole system and counts for nothing).
bool UsersOwn(Runtime& runtime, const UserConfigFacts& facts, const std::string& path);

// The location by the facts the runtime gives: the file beside the program
// where the system keeps per-user copies itself (Windows), or where the
// program's folder or that file is the user's own; else the user's copy.
SettingsLocation LocateSettings(Runtime& runtime);

}  // namespace nupika
