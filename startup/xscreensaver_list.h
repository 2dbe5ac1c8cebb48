// Nupika in the hack list of a user's ~/.xscreensaver, which XScreenSaver
// (having no folder of hacks to read) and its settings tool list from.
#pragma once

#include <string>
#include <string_view>

#include "runtime.h"

namespace nupika {

// The switch that adds the program to the list, as the command text.
inline constexpr std::string_view kAddToXScreenSaver = "--add-to-xscreensaver";

// The list's entry for the program file at `program`: its label, the file
// and the request to draw in the daemon's window.
std::string XScreenSaverEntry(const std::string& program);

// How long the screen stays idle before the saver starts, where the file
// does not say: XScreenSaver's own default, which a file without it does
// not get.
inline constexpr std::string_view kXScreenSaverTimeout = "0:10:00";

// `text` (a ~/.xscreensaver, "" when there is none) with the entry at the
// end of its "programs:" list, so that the number of a chosen hack stays;
// with a "programs:" line of its own where the file has none, and a
// "timeout:" line where it has none. Every other byte stays; a text whose
// list already has a hack named nupika is given back as it is.
std::string WithNupikaListed(const std::string& text, const std::string& program);

// The switch's work: ~/.xscreensaver edited by the settings file's one
// replace procedure, what was done printed, and the program ended (0, or 1
// with the reason on the error output).
void AddToXScreenSaver(Runtime& runtime);

}  // namespace nupika
