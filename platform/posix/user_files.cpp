#include "user_files.h"

#include "file_errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nupika::posix {
namespace {

// Making folders, a file where a folder should be is no folder gone.
FileError FolderErrorOf(int error) {
  return error == ENOTDIR || error == EEXIST ? FileError::NotAFile : FileErrorOf(error);
}

}  // namespace

bool MayWriteFolder(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

bool MayWriteFile(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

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
