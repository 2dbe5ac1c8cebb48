#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime.h"

namespace nupika {

enum class Mode { None, Saver, Settings, Idle };

// The mode a command text asks for: "/s" or "/S" exactly runs the saver; a
// text whose first two characters are "/C" in either case configures it;
// "--idle" exactly waits for the session's idle time and runs the saver
// then, where the system serves it (Runtime::Waiting).
Mode ChooseMode(std::string_view command_text);

// The window a saver daemon asks the saver to be drawn in, if the command
// text is exactly one of the daemon's requests: nothing, "-root",
// "-window-id ID", or both of these in either order ("-root -window-id ID",
// as the settings tool's preview asks), words one blank apart, each switch
// with one or two dashes, ID decimal or 0x hex. "-window-id" names the
// window whenever it is there; "-root" alone and nothing mean the window the
// environment names, and "-root" the screen's root window when it names
// none. Every other text is left to ChooseMode.
std::optional<HostWindow> ChooseHost(std::string_view command_text, const SaverHostFacts& facts);

// "--help" or "-h" exactly: where the system prints to a terminal, the
// usage is printed and nothing else happens.
bool AsksForUsage(std::string_view command_text);
// The switches, the daemon's requests and where the settings live.
std::string UsageText(Runtime& runtime);

// The program's main procedure: a daemon's window, or the single-instance
// rule and then the mode.
void MainProcedure(Runtime& runtime);

}  // namespace nupika
