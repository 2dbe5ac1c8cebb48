#include "user_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "file_errors.h"

namespace nupika::posix {
namespace {

// Making folders, a file where a folder should be is no folder gone.
FileError FolderErrorOf(int error) {
  return error == ENOTDIR || error == EEXIST ? FileError::NotAFile : FileErrorOf(error);
}

}  // namespace

PathFacts LookAtPath(const std::string& path) {
  PathFacts facts;
  facts.reached = path;
  // Where the links of the name itself lead, as far as they go.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(facts.reached.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char text[PATH_MAX];
    const ssize_t n = ::readlink(facts.reached.c_str(), text, sizeof text);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) break;
    const std::string target(text, static_cast<std::size_t>(n));
    const std::size_t slash = facts.reached.rfind('/');
    facts.reached =
        target.front() == '/' || slash == std::string::npos ? target : facts.reached.substr(0, slash + 1) + target;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return facts;
  facts.exists = true;
  facts.plain = S_ISREG(st.st_mode);
  facts.owner = st.st_uid;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    facts.reached = real;
    std::free(real);
  }
  return facts;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

FileError MakeFolders(const std::string& folder) {
  // From the top down, each missing folder made (XDG asks 0700 of a
  // config home it makes); one that is there is never changed.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return FileError::NotAFile;
    } else if (errno != ENOENT) {
      return FolderErrorOf(errno);
    } else if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return FolderErrorOf(errno);
    }
    if (end == std::string::npos) return FileError::None;
  }
}

}  // namespace nupika::posix
