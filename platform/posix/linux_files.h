// Linux's files for the one replace procedure and the settings' reads
// (port/file_system.h).
#pragma once

#include <memory>

#include "file_system.h"
#include "plain_read.h"

namespace nupika::posix {

std::unique_ptr<FileSystem> LinuxFileSystem(const FileCalls& calls = {});

}  // namespace nupika::posix
