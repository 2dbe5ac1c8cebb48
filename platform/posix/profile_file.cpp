/*
 * Reads are answered from a snapshot of the last file, checked against a fresh look at the path
 * each time. Writes drop that snapshot and pass a function from old text to new text to EditFile.
 */
#include "profile_file.h"

#include <optional>

#include "file_replace.h"
#include "link_target.h"
#include "linux_files.h"
#include "profile_text.h"

namespace nupika::posix {

std::string ProfileFiles::Read(const std::string& section, const std::string& key, const std::string& fallback,
                               std::size_t capacity, const std::string& path) {
  std::optional<std::string> value;
  if (profile::Reader* reader = Cached(path)) value = reader->Find(section, key);
  return profile::InBuffer(profile::ReadResult(std::move(value), fallback), capacity);
}

profile::Reader* ProfileFiles::Cached(const std::string& path) {
  FileError error = FileError::None;
  // A link the rule will not follow reads as no file at all.
  const std::optional<std::string> target = LinkTarget(path, error);
  struct stat st {};
  if (!target || LookAt(*target, st, error) != Found::Ok) {
    cached_.reset();
    return nullptr;
  }
  // The snapshot is keyed by the resolved target, so a link pointed at another file misses here.
  if (cached_ && cached_->path == *target && SameFile(cached_->st, st)) return &cached_->reader;
  cached_.reset();
  std::string bytes;
  // `st` now describes the file actually opened, so a file swapped in after the look is not
  // stamped with the old one's facts.
  if (ReadWholeFile(*target, bytes, st, error, calls_) != Found::Ok) return nullptr;
  cached_.emplace(Snapshot{*target, st, profile::Reader(std::move(bytes))});
  // Points into `cached_`: good only until the next Cached, Edit or Forget.
  return &cached_->reader;
}

FileError ProfileFiles::Edit(const std::string& path, const FileEdit& edit, const FileCalls& calls) {
  // Dropped even if the edit then fails; the next read starts afresh.
  cached_.reset();
  return EditFile(*LinuxFileSystem(calls), path, edit);
}

FileError ProfileFiles::ReadWhole(const std::string& path, std::string& bytes) {
  return ReadWholeSettings(*LinuxFileSystem(calls_), path, bytes);
}

int ProfileFiles::Write(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path, const FileCalls& calls) {
  const FileError error = Edit(
      path, [&](const std::string& old) { return profile::SetValue(old, section, key, value); }, calls);
  return error == FileError::None ? 1 : 0;
}

}  // namespace nupika::posix
