// Files and folders for the tests of the Linux profile-file reader and
// writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nupika::testing {

namespace fs = std::filesystem;

// A fresh folder named as a user's folder may be: spaces, Japanese (UTF-8).
class TempFolder {
 public:
  // An empty TMPDIR counts as unset, so the folder then goes under /tmp.
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/nupika 設定 フォルダ XXXXXX";
    // mkdtemp writes the folder's real name over the six X's in place, so path_ is copied from
    // name only afterwards. A failure marks the test as failed but does not stop it.
    if (!::mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp: " << errno;
    path_ = name;
  }
  // A test may have taken away its own rights to the folder, and without them its entries could
  // not be removed, so they are added back first. Errors go to a code because a destructor must
  // not throw.
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

inline void Put(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives nullopt, an empty one an empty string.
inline std::optional<std::string> Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace nupika::testing
