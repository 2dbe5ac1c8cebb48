// The settings read and stored through Linux's own files, a key at a time,
// as a load and an OK each make them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "fake_runtime.h"
#include "file_replace.h"
#include "linux_files.h"
#include "profile_text.h"
#include "settings_text.h"

namespace nupika::testing {

// A fake runtime whose files are Linux's, read and written through `calls`.
class LinuxFilesRuntime : public FakeRuntime {
 public:
  posix::FileCalls calls;
  std::unique_ptr<FileSystem> Files() override { return posix::LinuxFileSystem(calls); }
};

// One key of the file at `path`, as a load reads it; nothing when the file,
// section or key is missing.
inline std::optional<std::string> ReadKey(const std::string& section, const std::string& key, const std::string& path,
                                          const posix::FileCalls& calls = {}) {
  LinuxFilesRuntime runtime;
  runtime.calls = calls;
  return SettingsText(runtime, path).Find(section, key);
}

// One key stored in the file at `path`, as OK stores its keys.
inline FileError StoreKey(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& path, const posix::FileCalls& calls = {}) {
  return EditFile(*posix::LinuxFileSystem(calls), path,
                  [&](const std::string& old) { return profile::SetValue(old, section, key, value); });
}

// The file at `path` replaced by `bytes`.
inline FileError ReplaceFile(const std::string& path, const std::string& bytes) {
  return EditFile(*posix::LinuxFileSystem(), path, [&](const std::string&) { return bytes; });
}

}  // namespace nupika::testing
