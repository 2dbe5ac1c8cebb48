// Which symbolic links the settings file is reached through. A folder
// others may write (a shared install, /tmp) lets anyone put a link named
// "pelvo.ini" there; followed, it would make the user read or write a file
// of the link maker's choosing. So, as the kernel's protected_symlinks does
// for sticky folders, a link is followed only when the user or the owner of
// the folder holding it owns it, in any folder. Only the file's own name is
// looked at: the folder is where the program was put.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nupika {

// One name as the file system answers without following it.
struct NameFacts {
  enum class Kind { Missing, Link, Other } kind = Kind::Missing;
  std::uint32_t owner = 0;
  std::string target;  // a link's text
};

struct LinkLookup {
  // What is at the path, not following a link there.
  std::function<NameFacts(const std::string& path)> name;
  // The owner of the folder (followed as the system does); nothing when it
  // cannot be asked.
  std::function<bool(const std::string& folder, std::uint32_t& owner)> folder_owner;
};

struct LinkWalk {
  enum class Outcome {
    Reached,  // `path` names no link: a file, something else, or nothing yet
    Foreign,  // a link on the way is none of the user's or the folder owner's
    Loop,     // links lead on and on (or round)
  } outcome = Outcome::Reached;
  std::string path;
};

// At most this many links are followed, as the kernel allows.
inline constexpr int kMostLinks = 40;

// Follows the links from `path` (absolute, with '/') for user `user`, each
// by the rule above; a relative link counts from its own folder.
LinkWalk FollowLinks(const std::string& path, std::uint32_t user, const LinkLookup& lookup);

}  // namespace nupika
