// Each profile call on its own, as a process that makes only that one call
// makes it: no file is kept from one call to the next.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "profile_file.h"

namespace nupika::posix {

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path);
int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path);
int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path, const FileCalls& calls);

// Replaces the file at `path` (through a symbolic link the link rule of
// settings/link_rule.h lets us follow, to the file it names) with `bytes`
// by the one replace procedure (settings/file_replace.h).
FileError ReplaceFile(const std::string& path, std::string_view bytes, const FileCalls& calls = {});

}  // namespace nupika::posix
