// The text of a profile file ("[section]" lines, "key=value" lines, 8-bit
// text), read and edited in memory the way the Windows profile functions
// treat it. No file access here: the Linux backend reads and replaces the
// file around these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nupika::profile {

// The value of `key` in the first section named `section` (names compared
// without regard to ASCII case, blanks around them ignored): the text after
// the first "=" of the key's first line, blanks around it removed and one
// pair of matching quotes (" or ') around it stripped. Nothing when the
// section or the key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// `text` with `key` of `section` set to `value`. An existing key line becomes
// "key=value" (the line's own key spelling kept); a new key goes after the
// last key line of the first matching section; a missing section is added at
// the end. Every other byte of `text` is kept. New lines take the line ending
// of the text's first line, CRLF when it has none.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

}  // namespace nupika::profile
