// Profile files on Windows: the system's profile functions, reached by the
// file's wide-character path so any folder name works.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime.h"

namespace nupika::win32 {

// Runtime::ReadProfileString, and the system's own write of one key (the
// profile cases hold the shared text rules to it); all text is UTF-8.
std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path);
int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path);

// Runtime::EditWholeFile, by the one replace procedure.
FileError EditProfile(const std::string& path, const FileEdit& edit);
// Runtime::ReadWholeFile.
FileError ReadProfileBytes(const std::string& path, std::string& bytes);

}  // namespace nupika::win32
