#include "xscreensaver_list.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "file_replace.h"
#include "settings.h"

namespace nupika {

std::string XScreenSaverEntry(const std::string& program) { return "\"Nupika\" " + program + " --root"; }

namespace {

// One line of the file, its line end left out.
struct Line {
  std::size_t start;
  std::size_t end;
};

std::vector<Line> LinesOf(const std::string& text) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back({start, end});
    start = end + 1;
  }
  return lines;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The resource a line names ("programs" of "programs:  …"), or "" for a
// line that names none (a comment, a continued value).
std::string_view NameOf(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  const std::size_t colon = line.find(':', i);
  if (colon == std::string_view::npos || i == colon || line[i] == '!' || line[i] == '#') return {};
  std::string_view name = line.substr(i, colon - i);
  while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
  for (const char c : name) {
    if (Blank(c)) return {};
  }
  return name;
}

bool Continues(std::string_view line) {
  while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
  return !line.empty() && line.back() == '\\';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (Blank(s.front()) || s.front() == '\\')) s.remove_prefix(1);
  while (!s.empty() && (Blank(s.back()) || s.back() == '\\')) s.remove_suffix(1);
  return s;
}

// Whether a list entry ("- GL: "Label" hack -root …") runs a program
// named nupika, wherever its file is.
bool RunsNupika(std::string_view entry) {
  entry = Trimmed(entry);
  if (!entry.empty() && entry.front() == '-') entry = Trimmed(entry.substr(1));
  // A visual's name first ("GL:", "default:").
  if (const std::size_t colon = entry.find(':'); colon != std::string_view::npos) {
    const std::string_view visual = entry.substr(0, colon);
    if (visual.find_first_of(" \t\"/") == std::string_view::npos) entry = Trimmed(entry.substr(colon + 1));
  }
  if (!entry.empty() && entry.front() == '"') {
    const std::size_t close = entry.find('"', 1);
    entry = close == std::string_view::npos ? std::string_view() : Trimmed(entry.substr(close + 1));
  }
  const std::size_t space = entry.find_first_of(" \t");
  std::string_view command = entry.substr(0, space);
  if (const std::size_t slash = command.rfind('/'); slash != std::string_view::npos) command.remove_prefix(slash + 1);
  return command == "nupika";
}

}  // namespace

std::string WithNupikaListed(const std::string& text, const std::string& program) {
  const std::vector<Line> lines = LinesOf(text);
  auto view = [&text](const Line& l) { return std::string_view(text).substr(l.start, l.end - l.start); };
  std::optional<std::size_t> first, last;  // the programs: resource's lines
  bool has_timeout = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view name = NameOf(view(lines[i]));
    if (name == "timeout") has_timeout = true;
    std::size_t end = i;
    while (end + 1 < lines.size() && Continues(view(lines[end]))) ++end;
    if (name == "programs" && !first) {
      first = i;
      last = end;
    }
    i = end;
  }
  const std::string entry = XScreenSaverEntry(program);
  const std::string timeout = has_timeout ? "" : "timeout:\t" + std::string(kXScreenSaverTimeout) + "\n";
  if (!first) {
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + timeout + "programs:\t" + entry + " \\n\n";
  }

  // The list's value, its lines joined as the resource reader joins them.
  std::string value;
  for (std::size_t i = *first; i <= *last; ++i) {
    std::string_view l = view(lines[i]);
    if (i == *first) l.remove_prefix(l.find(':') + 1);
    if (Continues(l)) l = l.substr(0, l.rfind('\\'));
    value += l;
  }
  for (std::size_t start = 0; start <= value.size();) {
    std::size_t end = value.find("\\n", start);
    if (end == std::string::npos) end = value.size();
    if (RunsNupika(std::string_view(value).substr(start, end - start))) return text;
    start = end + 2;
  }

  // Inserted as the list's last line: before the blank line that ends a
  // value continued to it (as XScreenSaver writes the list), else after
  // the value's last line, which then continues to it.
  const std::string line = "\t\t\t\t" + entry + " \\n\\\n";
  // The entries are parted by "\n": one goes before the new entry where
  // the last does not end with it.
  const bool parted = Trimmed(value).empty() || Trimmed(value).ends_with("\\n");
  std::string out;
  const Line& end_line = lines[*last];
  if (*last > *first && Trimmed(view(end_line)).empty()) {
    out = text.substr(0, end_line.start) + (parted ? "" : "\\n") + line + text.substr(end_line.start);
  } else {
    std::string joint = parted ? "\\" : "\\n\\";
    const std::size_t after = end_line.end;
    std::string rest = after < text.size() ? text.substr(after + 1) : std::string();
    // The value's last line now continues: the entry's line ends it with a
    // blank line, as XScreenSaver ends its own list.
    out = text.substr(0, after) + joint + "\n" + line + "\n" + rest;
  }
  if (!has_timeout) out = timeout + out;
  return out;
}

namespace {

std::string Reason(FileError error) {
  switch (error) {
    case FileError::DiskFull:
      return "the disk is full";
    case FileError::NoPermission:
      return "it is not yours to write";
    case FileError::FolderGone:
      return "its folder is missing";
    case FileError::ForeignLink:
      return "it is a link another user made";
    case FileError::NotAFile:
      return "it is no plain file";
    case FileError::InUse:
      return "another program holds it";
    case FileError::KeptChanging:
      return "another program kept changing it";
    case FileError::TooLarge:
      return "it is larger than " + std::to_string(kLargestProfile >> 20) + " MiB";
    case FileError::NoHome:
      return "there is no home folder to keep it in";
    case FileError::None:
    case FileError::Other:
      break;
  }
  return "it could not be written";
}

void Fail(Runtime& runtime, const std::string& why) {
  runtime.PrintError("nupika: " + why + "\n");
  runtime.EndProgramWithStatus(1);
}

}  // namespace

void AddToXScreenSaver(Runtime& runtime) {
  const std::optional<UserConfigFacts> user = runtime.UserConfig();
  if (!user || !user->home || user->home->empty()) {
    return Fail(runtime, "HOME is not set: no ~/.xscreensaver to add to");
  }
  const std::string program = AppFolder(runtime) + "nupika";
  const std::string path = *user->home + "/.xscreensaver";
  std::string now;
  if (const FileError e = ReadWhole(*runtime.Files(), path, now); e != FileError::None) {
    return Fail(runtime, path + ": not read: " + Reason(e));
  }
  if (WithNupikaListed(now, program) == now) {
    runtime.PrintUsage(path + " lists Nupika already; nothing changed\n");
    return runtime.EndProgramWithStatus(0);
  }
  if (const FileError e = EditFile(*runtime.Files(), path,
                                   [&program](const std::string& old) { return WithNupikaListed(old, program); });
      e != FileError::None) {
    return Fail(runtime, path + ": not changed: " + Reason(e));
  }
  runtime.PrintUsage(path + ": Nupika added to the programs: list, as\n  " + XScreenSaverEntry(program) +
                     "\nxscreensaver-settings lists it; a running xscreensaver reads the file again by itself\n");
  runtime.EndProgramWithStatus(0);
}

}  // namespace nupika
