// A settings file read whole on Linux: only a plain file, opened without
// waiting and never through a link put there since the links were weighed.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "file_system.h"

namespace nupika::posix {

// The system calls a file is read and replaced through; tests put failing
// or counting ones in.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
  int (*fsync)(int fd) = ::fsync;
  ssize_t (*read)(int fd, void* data, std::size_t size) = ::read;
};

enum class Found { Ok, Missing, Unusable };

// The whole file at `target` (a name with no link to follow), in one pass:
// Missing when nothing is there, Unusable, with `error`, when it is anything
// but a plain file we can hold (a folder, a device, a pipe, a socket, more
// than kLargestProfile bytes). `kept`, where given, holds the file open
// afterwards.
Found ReadWholeFile(const std::string& target, std::string& bytes, struct stat& st, FileError& error,
                    const FileCalls& calls, int* kept = nullptr);

}  // namespace nupika::posix
