#include "profile_text.h"

#include <cstddef>
#include <vector>

namespace nupika::profile {
namespace {

// A trailing CR counts as a blank so a lone CR before the end of the file
// does not become part of a name or value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

enum class Kind { Other, Section, Key };

struct Line {
  std::size_t begin = 0;  // first byte of the line
  std::size_t end = 0;    // end of its content, before the line ending
  std::size_t next = 0;   // first byte after the line ending
  Kind kind = Kind::Other;
  std::string_view name;   // the section's or key's name, trimmed
  std::string_view value;  // a key's value, trimmed
};

Line Classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next) {
  Line line;
  line.begin = begin;
  line.end = end;
  line.next = next;
  const std::string_view content = Trim(text.substr(begin, end - begin));
  if (content.empty()) return line;
  if (content.front() == '[') {
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::Section;
      line.name = Trim(content.substr(1, close - 1));
      return line;
    }
  }
  if (content.front() == ';') return line;  // a comment, whatever it holds
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;  // not a key, kept as it is
  line.kind = Kind::Key;
  line.name = Trim(content.substr(0, equals));
  line.value = Trim(content.substr(equals + 1));
  return line;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t newline = text.find('\n', begin);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    if (newline != std::string_view::npos && end > begin && text[end - 1] == '\r') --end;
    lines.push_back(Classify(text, begin, end, next));
    begin = next;
  }
  return lines;
}

// The file's own line ending, from its first line; CRLF, as Windows writes,
// for a file that has none yet.
std::string_view LineEnding(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && (newline == 0 || text[newline - 1] != '\r')) return "\n";
  return "\r\n";
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  bool inside = false;
  for (const Line& line : SplitLines(text)) {
    if (line.kind == Kind::Section) {
      // Only the first section of that name counts.
      if (inside) return std::nullopt;
      inside = SameName(line.name, section);
    } else if (inside && line.kind == Kind::Key && SameName(line.name, key)) {
      return Unquote(line.value);
    }
  }
  return std::nullopt;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string_view eol = LineEnding(text);
  const std::vector<Line> lines = SplitLines(text);

  std::size_t i = 0;
  while (i < lines.size() && !(lines[i].kind == Kind::Section && SameName(lines[i].name, section))) ++i;

  std::string out;
  if (i == lines.size()) {
    // A new section at the end, right after the last line, as Windows adds it.
    out.assign(text);
    if (!out.empty() && out.back() != '\n') out += eol;
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
  }

  const Line* last_key = &lines[i];  // the header when the section has no key yet
  for (std::size_t j = i + 1; j < lines.size() && lines[j].kind != Kind::Section; ++j) {
    const Line& line = lines[j];
    if (line.kind != Kind::Key) continue;
    if (SameName(line.name, key)) {
      // In place: the key as the line spells it, then the new value.
      out.append(text.substr(0, line.begin));
      out.append(line.name).append("=").append(value);
      out.append(text.substr(line.end));
      return out;
    }
    last_key = &line;
  }

  out.append(text.substr(0, last_key->next));
  if (last_key->next == last_key->end) out += eol;  // that line ended the file without a line ending
  out.append(key).append("=").append(value).append(eol);
  out.append(text.substr(last_key->next));
  return out;
}

}  // namespace nupika::profile
