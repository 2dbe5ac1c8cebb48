/*
 * Builds the ordered list of face names to try, then picks from the installed faces, falling from
 * exact names to any usable proportional one.
 */
#include "look_fonts.h"

#include <iterator>

namespace nupika {

// Neither argument may be null, and the list keeps the pointers, so their texts must outlive it.
std::vector<const char*> FacesByName(const char* proportional, const char* any) {
  std::vector<const char*> faces(std::begin(kJapaneseFaces), std::end(kJapaneseFaces));
  if (*proportional) faces.push_back(proportional);
  faces.insert(faces.end(), std::begin(kFreeJapaneseFaces), std::end(kFreeJapaneseFaces));
  if (*any) faces.push_back(any);
  return faces;
}

std::optional<std::string> ChooseFace(std::span<const std::string> wanted,
                                      const std::vector<InstalledFace>& installed) {
  auto usable = [](const InstalledFace& f) { return f.japanese && !f.name.empty() && f.name.front() != '@'; };
  auto installed_as = [&](const std::string& name) -> const InstalledFace* {
    for (const InstalledFace& f : installed) {
      if (usable(f) && f.name == name) return &f;
    }
    return nullptr;
  };
  // The order of `wanted` decides, not that of `installed`; a match by name may be fixed-pitch or
  // serif.
  for (const std::string& name : wanted) {
    if (installed_as(name)) return name;
  }
  for (const char* name : kJapaneseFaces) {
    if (installed_as(name)) return std::string(name);
  }
  // The first pass skips serif faces, the second takes them too.
  for (const bool gothic_only : {true, false}) {
    for (const InstalledFace& f : installed) {
      if (usable(f) && f.proportional && !(gothic_only && f.serif)) return f.name;
    }
  }
  return std::nullopt;
}

}  // namespace nupika
