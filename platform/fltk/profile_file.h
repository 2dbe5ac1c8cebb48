// Profile files on Linux, read and written the way the Windows profile
// functions do.
#pragma once

#include <cstddef>
#include <string>

namespace nupika::fltk {

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path);
int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path);

}  // namespace nupika::fltk
