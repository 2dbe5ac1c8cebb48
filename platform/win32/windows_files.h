// Windows' files for the one replace procedure and the settings' reads
// (port/file_system.h), through the file functions alone, by the file's
// wide-character path in the form that lifts the classic length limit: any
// folder a user can name, of any length the program can run from, is one
// whose settings are read back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "file_system.h"

namespace nupika::win32 {

// `path` (UTF-8) as the file functions take it: a full path of 248
// characters or more (what a folder's name may reach, file names left
// aside) in its "\\?\" form, the rest as it is.
std::wstring SystemPath(std::string_view path);

std::unique_ptr<FileSystem> WindowsFileSystem();

}  // namespace nupika::win32
