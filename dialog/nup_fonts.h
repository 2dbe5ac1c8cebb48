// What the dialog needs of the system's fonts: a face for every text it
// draws, and what a start says and how it ends where there is none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms.h"
#include "runtime.h"

namespace nupika {

// The exit status of a settings dialog that no installed font can draw.
inline constexpr int kNoFontsStatus = 3;

// Every text the dialog draws (UTF-8): a face must have each of their
// characters, or the dialog shows boxes.
std::string DrawnTexts(const std::vector<DialogElement>& elements);

// What the program says on its error output, before it ends with
// kNoFontsStatus, when the system has no face for the dialog's texts;
// nothing when it has one.
std::optional<std::string> NoFontReport(TextCoverage coverage);

}  // namespace nupika
