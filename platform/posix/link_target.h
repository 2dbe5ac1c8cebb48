// The name a settings file is read and written by on Linux: the link rule
// (link_rule.h) weighed against the file system as it is.
#pragma once

#include <optional>
#include <string>

#include "file_system.h"

namespace nupika::posix {

// `path`, or the file a link there leads to when the link rule lets it be
// followed; nothing, with `error` set, when it does not.
std::optional<std::string> LinkTarget(const std::string& path, FileError& error);

}  // namespace nupika::posix
