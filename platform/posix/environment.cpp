#include "environment.h"

#include <cstdlib>

namespace nupika::posix {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

SessionFacts SessionFromEnvironment() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("WAYLAND_SOCKET")};
}

UserConfigFacts UserConfigFromEnvironment() { return {Variable("XDG_CONFIG_HOME"), Variable("HOME")}; }

}  // namespace nupika::posix
