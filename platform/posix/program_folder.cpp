/*
 * Finds the program's folder by cutting the file name off the /proc/self/exe link.
 */
#include "program_folder.h"

#include <unistd.h>

#include <climits>

namespace nupika::posix {

std::string ProgramFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  // "/opt/nupika" gives "/opt"; "/nupika" gives "/", not "".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace nupika::posix
