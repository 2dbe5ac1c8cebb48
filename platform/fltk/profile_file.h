// Profile files on Linux, read and written the way the Windows profile
// functions do; the text rules are in settings/profile_text.h, the file
// handling here.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace nupika::fltk {

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path);
int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path);

// The system calls a file is replaced through; tests put failing ones in.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
  int (*fsync)(int fd) = ::fsync;
};

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path, const FileCalls& calls);

// Replaces the file at `path` (through a symbolic link, to the file it
// names) with `bytes` as one step: a new file beside it, written, synced and
// renamed over it. On failure the old file is untouched and nothing is left
// behind. A file we may not write, or that nobody may write (read-only),
// stays as it is.
bool ReplaceFile(const std::string& path, std::string_view bytes, const FileCalls& calls = {});

}  // namespace nupika::fltk
