// A profile file's encodings: 8-bit text, UTF-8 behind its byte-order mark,
// or UTF-16 behind its mark, each read into 8-bit text (UTF-8 for a Unicode
// file) and written back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nupika::profile {

// The character that starts at byte `at` of 8-bit text taken as UTF-8: how
// many bytes it takes and its number. A byte that starts no whole
// character (not UTF-8) is one character of the byte's own number.
struct Utf8Character {
  std::size_t bytes = 1;
  std::uint32_t code = 0;
};
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at);

enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be };
// The encoding a file's byte-order mark gives; Bytes for none.
Encoding EncodingOf(std::string_view file);

// A file's text without its byte-order mark, as 8-bit text: UTF-16 becomes
// UTF-8 (a lone surrogate as its three-byte form, so every file comes back
// byte for byte from Encode), and an odd last byte is kept aside.
struct Decoded {
  Encoding encoding = Encoding::Bytes;
  std::string text;
  std::string odd_tail;
};
Decoded Decode(std::string_view file);
// The same, taking over the file's bytes where the text is the file's own
// (8-bit text, UTF-8 behind its mark).
Decoded DecodeOwned(std::string file);
// The file's bytes again, mark and all.
std::string Encode(const Decoded& decoded);

}  // namespace nupika::profile
