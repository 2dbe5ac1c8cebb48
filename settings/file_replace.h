// How a file the program keeps is read and replaced, on every system: the
// new text is made from the file as it is, written whole beside it and put
// in its place in one step, or, where a new file could not keep all the old
// one has, written into the old file after its room is reserved. Each
// system answers the small interface of file_system.h; the order of the
// steps and every rule are here.
#pragma once

#include <string>
#include <string_view>

#include "file_system.h"

namespace nupika {

// How often the file is read and edited again when another program changes
// it while OK writes.
inline constexpr int kEditRounds = 4;

// The name of a new file beside `name` starts so; a run's leftovers are
// found by it.
std::string TempPrefix(std::string_view name);

// The whole file at `path`, changing nothing: a file not there yet is
// empty, and no error.
FileError ReadWhole(FileSystem& files, const std::string& path, std::string& bytes);

// Replaces the file at `path` by `edit` of its text: all of it or, after
// any failure, nothing; the answer says why not.
FileError EditFile(FileSystem& files, const std::string& path, const FileEdit& edit);

}  // namespace nupika
