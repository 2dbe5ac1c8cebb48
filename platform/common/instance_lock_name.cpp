#include "instance_lock_name.h"

#include <cstdint>
#include <cstdio>

namespace nupika {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An X display name less what does not change the display: the screen
// after the number, and "unix", the local socket a bare ":N" means too.
std::string_view SameDisplay(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return name;
  std::string_view number = name.substr(colon + 1);
  if (const std::size_t dot = number.find('.');
      dot != std::string_view::npos && AllDigits(number.substr(0, dot)) && AllDigits(number.substr(dot + 1))) {
    name = name.substr(0, colon + 1 + dot);
  }
  if (name.starts_with("unix:")) name.remove_prefix(4);
  return name;
}

}  // namespace

std::string InstanceLockName(std::string_view display, std::string_view kind) {
  display = SameDisplay(display);
  std::string suffix;
  if (!kind.empty()) suffix.append("+").append(kind);
  suffix.append(".lock");
  if (display.empty()) return "nupika" + suffix;
  std::string name = "nupika-";
  for (const char c : display) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == ':';
    if (plain) {
      name += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    }
  }
  // A name longer than a file name may be (a display given as a long path)
  // keeps its start and a hash of the whole, which still tells it apart.
  if (name.size() > 200) {
    std::uint64_t hash = 1469598103934665603u;  // FNV-1a
    for (const char c : display) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    char tail[20];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
    name = name.substr(0, 180) + tail;
  }
  return name + suffix;
}

}  // namespace nupika
