/*
 * Collects environment variables and the effective user's id into plain structs.
 */
#include "environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace nupika::posix {

namespace {

// A variable set to nothing is still a value: an empty HOME does not start the account look-up
// below.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

SessionFacts SessionFromEnvironment() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("WAYLAND_SOCKET")};
}

UserConfigFacts UserConfigFromEnvironment() {
  UserConfigFacts facts{Variable("XDG_CONFIG_HOME"), Variable("HOME"), static_cast<std::uint32_t>(::geteuid())};
  // Started with no HOME (by a service, say): the home the user account names.
  if (!facts.home) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives 0 and a null `found`. The strings lie in `buffer`, so the home
    // is copied out.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      facts.home = std::string(found->pw_dir);
    }
  }
  return facts;
}

}  // namespace nupika::posix
