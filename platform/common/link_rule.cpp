/*
 * Walks a chain of symbolic links one name at a time through the caller's lookup, judging each
 * link before its target is taken.
 */
#include "link_rule.h"

namespace nupika {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LinkWalk FollowLinks(const std::string& path, std::uint32_t user, const LinkLookup& lookup) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    const NameFacts facts = lookup.name(at);
    if (facts.kind != NameFacts::Kind::Link) return {LinkWalk::Outcome::Reached, at};
    // Tested after the kind, so a file behind exactly 40 links is still reached; a 41st link gives
    // Loop.
    if (hops == kMostLinks) return {LinkWalk::Outcome::Loop, at};
    const std::string folder = FolderOf(at);
    std::uint32_t folder_owner = 0;
    const bool owner_known = lookup.folder_owner(folder, folder_owner);
    // Without owner_known, a failed lookup's 0 would match a link owned by user 0.
    if (facts.owner != user && !(owner_known && facts.owner == folder_owner)) {
      return {LinkWalk::Outcome::Foreign, at};
    }
    if (facts.target.empty()) return {LinkWalk::Outcome::Loop, at};  // no name to go on to
    at = facts.target.front() == '/' ? facts.target : (folder == "/" ? "/" : folder + "/") + facts.target;
  }
}

}  // namespace nupika
