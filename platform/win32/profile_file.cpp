#include "profile_file.h"

// Placeholder until the profile-file reader and writer land.
namespace nupika::win32 {

std::string ReadProfileFile(const std::string&, const std::string&, const std::string& fallback, std::size_t,
                            const std::string&) {
  return fallback;
}

int WriteProfileFile(const std::string&, const std::string&, const std::string&, const std::string&) { return 0; }

}  // namespace nupika::win32
