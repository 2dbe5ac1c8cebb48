/*
 * Sorts errno values into the program's few file errors; a value not listed becomes Other.
 */
#include "file_errors.h"

#include <cerrno>

namespace nupika::posix {

FileError FileErrorOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return FileError::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::NoPermission;
    case ENOENT:
    // A plain file where the path needs a folder.
    case ENOTDIR:
      return FileError::FolderGone;
    case EISDIR:
      return FileError::NotAFile;
    default:
      return FileError::Other;
  }
}

}  // namespace nupika::posix
