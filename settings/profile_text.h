// The text of a profile file ("[section]" lines, "key=value" lines), read
// and edited in memory the way the Windows profile functions treat it. A
// file is 8-bit text, UTF-8 behind its byte-order mark, or UTF-16 behind
// its mark; every function here takes and gives the file's own bytes, and
// the names and values it reads or writes are 8-bit text (UTF-8 for a
// Unicode file). Lines end at a CR, an LF or both; blanks are what Windows
// takes for blanks: space, tab, CR, LF, vertical tab, form feed and ^Z
// (0x1A, the DOS end of file). No file access here.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "text_encoding.h"

namespace nupika::profile {

// The value of `key` in the first section named `section` (names compared
// without regard to ASCII case, blanks around them ignored): the text after
// the first "=" of the key's first line, blanks around it removed and one
// pair of matching quotes (" or ') around it stripped. Nothing when the
// section or the key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// A text read once and asked for many keys, with the answers FindValue
// gives. The first question about a section walks the text once as far as
// it must and remembers where the keys it passed are, so a file of hundreds
// of megabytes costs one pass, not one per key.
class Reader {
 public:
  // Keys remembered per section; past them a section is searched afresh,
  // so what is kept stays small whatever the file holds.
  static constexpr std::size_t kRemembered = 65536;

  explicit Reader(std::string text, std::size_t remembered = kRemembered);
  std::optional<std::string> Find(std::string_view section, std::string_view key);

 private:
  struct Section {
    std::size_t resume = 0;  // where the walk through its body stopped
    bool complete = false;   // every key of it is remembered
    // folded key name -> its value's offset and length in the text
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> keys;
  };
  std::string text_;
  std::size_t remembered_;
  std::map<std::string, Section> sections_;  // by folded name
};

// `text` with `key` of `section` set to `value`. An existing key line becomes
// "key=value" (the line's own key spelling kept); a new key goes after the
// last key line of the first matching section; a missing section is added at
// the end. Every other byte of `text` is kept. New lines take the line ending
// of the text's first line (CRLF, LF or CR), CRLF when it has none; the
// file keeps its encoding and byte-order mark.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

}  // namespace nupika::profile
