// The file system of Linux for the one replace procedure
// (settings/file_replace.h).
#pragma once

#include <memory>

#include "file_replace.h"
#include "plain_read.h"

namespace nupika::posix {

std::unique_ptr<FileSystem> LinuxFileSystem(const FileCalls& calls);

}  // namespace nupika::posix
