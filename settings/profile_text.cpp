#include "profile_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nupika::profile {
namespace {

// Windows' blanks: a name or value never begins or ends with one.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; }

bool IsBreak(char c) { return c == '\r' || c == '\n'; }
constexpr std::string_view kBreaks = "\r\n";

// The end of the line break at `at` (a CR, an LF, or a CR and its LF).
std::size_t AfterBreak(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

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

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = AsciiLower(c);
  return folded;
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

void Classify(std::string_view text, Line& line) {
  const std::string_view content = Trim(text.substr(line.begin, line.end - line.begin));
  if (content.empty()) return;
  if (content.front() == '[') {
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::Section;
      line.name = Trim(content.substr(1, close - 1));
      return;
    }
  }
  if (content.front() == ';') return;  // a comment, whatever it holds
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return;  // not a key, kept as it is
  line.kind = Kind::Key;
  line.name = Trim(content.substr(0, equals));
  line.value = Trim(content.substr(equals + 1));
}

// The section and key lines of a text one at a time, so a file of millions
// of lines costs no memory per line. Every other line (blank, a comment,
// text without "=") means nothing to a read or a write and is passed over:
// only a line holding "[" or "=" can be one of them, and those are found
// by jumping from one such character to the next.
class Lines {
 public:
  explicit Lines(std::string_view text, std::size_t from = 0)
      : text_(text), pos_(from), bracket_(text.find('[', from)), equals_(text.find('=', from)) {}

  bool Next(Line& line) {
    while (pos_ < text_.size()) {
      if (bracket_ < pos_) bracket_ = text_.find('[', pos_);
      if (equals_ < pos_) equals_ = text_.find('=', pos_);
      const std::size_t mark = std::min(bracket_, equals_);
      if (mark == std::string_view::npos) {
        pos_ = text_.size();
        return false;
      }
      line = Line{};
      // pos_ always stands at the start of a line.
      const std::size_t before = text_.find_last_of(kBreaks, mark);
      line.begin = before == std::string_view::npos || before < pos_ ? pos_ : before + 1;
      const std::size_t newline = text_.find_first_of(kBreaks, mark);
      line.end = newline == std::string_view::npos ? text_.size() : newline;
      line.next = AfterBreak(text_, line.end);
      Classify(text_, line);
      pos_ = line.next;
      if (line.kind != Kind::Other) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_;
  // The next "[" and "=" at or after the line last looked at.
  std::size_t bracket_;
  std::size_t equals_;
};

// The file's own line ending, from its first line; CRLF, as Windows writes,
// for a file that has none yet.
std::string_view LineEnding(std::string_view text) {
  const std::size_t at = text.find_first_of(kBreaks);
  if (at == std::string_view::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return AfterBreak(text, at) == at + 2 ? "\r\n" : "\r";
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Where the body of the first section named `section` starts; npos when the
// text has none.
std::size_t SectionBody(std::string_view text, std::string_view section) {
  Lines lines(text);
  for (Line line; lines.Next(line);) {
    if (line.kind == Kind::Section && SameName(line.name, section)) return line.next;
  }
  return std::string_view::npos;
}

// The text the lines are read from, taking over the file's bytes where it can.
std::string TextOf(std::string file) { return DecodeOwned(std::move(file)).text; }

// Where a new section goes: after the last line, before a closing run of
// ^Z (the DOS end of file stays last).
std::size_t EndOfLines(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\x1A') --end;
  return end;
}

std::string SetInText(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  return Reader(std::string(text)).Find(section, key);
}

Reader::Reader(std::string text, std::size_t remembered) : text_(TextOf(std::move(text))), remembered_(remembered) {}

std::optional<std::string> Reader::Find(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  auto [it, added] = sections_.try_emplace(Folded(section));
  Section& s = it->second;
  if (added) {
    s.resume = SectionBody(text_, section);
    s.complete = s.resume == std::string::npos;
  }
  const std::string folded = Folded(key);
  if (const auto found = s.keys.find(folded); found != s.keys.end()) {
    return Unquote(std::string_view(text_).substr(found->second.first, found->second.second));
  }
  if (s.complete) return std::nullopt;

  // Past what is remembered: on through the section, remembering each key's
  // first line until the one asked for, or the end of the section.
  const bool remember = s.keys.size() < remembered_;
  Lines lines(text_, s.resume);
  for (Line line; lines.Next(line);) {
    if (line.kind == Kind::Section) break;
    if (!remember) {
      // A section of more keys than are remembered: the rest is searched
      // afresh each time.
      if (line.kind == Kind::Key && SameName(line.name, key)) return Unquote(line.value);
      continue;
    }
    s.resume = line.next;
    if (line.kind != Kind::Key) continue;
    s.keys.try_emplace(Folded(line.name), static_cast<std::size_t>(line.value.data() - text_.data()),
                       line.value.size());
    if (SameName(line.name, key)) return Unquote(line.value);
    if (s.keys.size() >= remembered_) return Find(section, key);
  }
  if (remember) s.complete = true;
  return std::nullopt;
}

std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
  if (EncodingOf(file) == Encoding::Bytes) return SetInText(file, section, key, value);
  Decoded decoded = Decode(file);
  decoded.text = SetInText(decoded.text, section, key, value);
  return Encode(decoded);
}

namespace {

std::string SetInText(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string_view eol = LineEnding(text);

  std::string out;
  const std::size_t body = SectionBody(text, section);
  if (body == std::string_view::npos) {
    // A new section at the end, right after the last line, as Windows adds it.
    const std::size_t end = EndOfLines(text);
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    out.assign(text.substr(0, end));
    if (!out.empty() && !IsBreak(out.back())) out += eol;
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    out.append(text.substr(end));
    return out;
  }

  // The header when the section has no key yet.
  std::size_t after_last_key = body;
  bool last_ends_file = body == text.size() && (text.empty() || !IsBreak(text.back()));
  Lines lines(text, body);
  for (Line line; lines.Next(line);) {
    if (line.kind == Kind::Section) break;
    if (line.kind != Kind::Key) continue;
    if (SameName(line.name, key)) {
      // In place: the key as the line spells it, then the new value.
      out.reserve(text.size() + value.size());
      out.append(text.substr(0, line.begin));
      out.append(line.name).append("=").append(value);
      out.append(text.substr(line.end));
      return out;
    }
    after_last_key = line.next;
    last_ends_file = line.next == line.end;
  }

  out.reserve(text.size() + key.size() + value.size() + 4);
  out.append(text.substr(0, after_last_key));
  if (last_ends_file) out += eol;  // that line ended the file without a line ending
  out.append(key).append("=").append(value).append(eol);
  out.append(text.substr(after_last_key));
  return out;
}

}  // namespace

}  // namespace nupika::profile
