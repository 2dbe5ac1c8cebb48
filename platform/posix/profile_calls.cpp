/*
 * Each call builds its own ProfileFiles, uses it once and drops it, so a read finds no snapshot to
 * reuse and always goes to the disk.
 */
#include "profile_calls.h"

namespace nupika::posix {

std::string ReadProfileFile(const std::string& section, const std::string& key, const std::string& fallback,
                            std::size_t capacity, const std::string& path) {
  return ProfileFiles().Read(section, key, fallback, capacity, path);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path) {
  return ProfileFiles().Write(section, key, value, path);
}

int WriteProfileFile(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& path, const FileCalls& calls) {
  return ProfileFiles().Write(section, key, value, path, calls);
}

FileError ReplaceFile(const std::string& path, std::string_view bytes, const FileCalls& calls) {
  // The edit ignores the old text it is handed and returns a copy of `bytes`, so nothing of the
  // old contents is merged in.
  return ProfileFiles().Edit(path, [bytes](const std::string&) { return std::string(bytes); }, calls);
}

}  // namespace nupika::posix
