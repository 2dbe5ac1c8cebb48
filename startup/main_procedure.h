#pragma once

#include <optional>
#include <string_view>

#include "runtime.h"

namespace nupika {

enum class Mode { None, Saver, Settings };

// The mode a command text asks for: "/s" or "/S" exactly runs the saver; a
// text whose first two characters are "/C" in either case configures it.
Mode ChooseMode(std::string_view command_text);

// The window a saver daemon asks the saver to be drawn in, if the command
// text is exactly one of the daemon's requests: nothing, "-root", or
// "-window-id ID" (one or two dashes; ID decimal or 0x hex). "-root" and
// nothing mean the window the environment names, and "-root" the screen's
// root window when it names none. Every other text is left to ChooseMode.
std::optional<HostWindow> ChooseHost(std::string_view command_text, const SaverHostFacts& facts);

// The program's main procedure: a daemon's window, or the single-instance
// rule and then the mode.
void MainProcedure(Runtime& runtime);

}  // namespace nupika
