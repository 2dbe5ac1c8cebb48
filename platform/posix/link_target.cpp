/*
 * Answers FollowLinks' two questions from the file system, what stands at a name and who owns a
 * folder, and turns its outcome into a path or an error.
 */
#include "link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "link_rule.h"

namespace nupika::posix {

namespace {

NameFacts NameAt(const std::string& at) {
  NameFacts facts;
  struct stat st {};
  // A name that cannot be looked at keeps the default facts.
  if (::lstat(at.c_str(), &st) != 0) return facts;
  facts.owner = st.st_uid;
  if (!S_ISLNK(st.st_mode)) {
    facts.kind = NameFacts::Kind::Other;
    return facts;
  }
  facts.kind = NameFacts::Kind::Link;
  char text[PATH_MAX];
  const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
  // readlink adds no null and cuts a long text without a word. A result that fills the buffer may
  // be cut, so the target stays empty.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof text) facts.target.assign(text, static_cast<std::size_t>(n));
  return facts;
}

bool FolderOwner(const std::string& folder, std::uint32_t& owner) {
  struct stat st {};
  // stat follows links, so this is the owner of the folder reached.
  if (::stat(folder.c_str(), &st) != 0) return false;
  owner = st.st_uid;
  return true;
}

}  // namespace

std::optional<std::string> LinkTarget(const std::string& path, FileError& error) {
  const LinkLookup lookup{NameAt, FolderOwner};
  const LinkWalk walk = FollowLinks(path, static_cast<std::uint32_t>(::geteuid()), lookup);
  switch (walk.outcome) {
    case LinkWalk::Outcome::Reached:
      return walk.path;
    case LinkWalk::Outcome::Foreign:
      error = FileError::ForeignLink;
      return std::nullopt;
    case LinkWalk::Outcome::Loop:
      error = FileError::Other;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace nupika::posix
