#pragma once

#include <string_view>

#include "runtime.h"

namespace nupika {

enum class Mode { None, Saver, Settings };

// The mode a command text asks for: "/s" or "/S" exactly runs the saver; a
// text whose first two characters are "/C" in either case configures it.
Mode ChooseMode(std::string_view command_text);

// The program's main procedure: single-instance rule, then the mode.
void MainProcedure(Runtime& runtime);

}  // namespace nupika
