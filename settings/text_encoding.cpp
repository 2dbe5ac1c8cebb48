/*
 * Turns a profile file's bytes into 8-bit text and back, with the byte-order mark choosing the
 * path. Decode and DecodeOwned share DecodeFrom, which strips the mark and sends UTF-16 through
 * FromUtf16; Encode goes the other way from the encoding, text and odd tail kept in the same
 * Decoded. Both directions let a lone surrogate through as an ordinary number, which the round
 * trip depends on.
 */
#include "text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace nupika::profile {

// `at` must be below text.size(), since the lead byte is read unchecked. The result takes at least
// one byte, so a loop that advances by `bytes` always ends.
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead's top bits give the length: 0xE2 >> 4 is 14, so three bytes. A continuation byte such
  // as 0x80 matches no pattern and gets 0.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  bool whole = length != 0 && at + length <= text.size();
  std::uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; whole && k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    whole = (next & 0xC0) == 0x80;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    c = c << 6 | (next & 0x3F);
  }
  // Not UTF-8: the byte as the character of the same number.
  if (!whole) return {1, lead};
  return {length, c};
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

void PutUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogates take this branch too: 0xD800 becomes ED A0 80, which Utf8CharacterAt reads back
    // as 0xD800.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string FromUtf16(std::string_view body, bool big_endian) {
  std::string out;
  out.reserve(body.size() / 2);
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(body[i]);
    const auto b = static_cast<unsigned char>(body[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  // Stops before an odd last byte, which DecodeFrom keeps in odd_tail.
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < body.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
        // partner skips this and is written by its own number.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    PutUtf8(out, c);
  }
  return out;
}

std::string ToUtf16(std::string_view text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  const auto put = [&](std::uint32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = Utf8CharacterAt(text, i);
    const std::uint32_t c = character.code;
    i += character.bytes;
    if (c >= 0x10000) {
      // The reverse of the joining in FromUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper bits
      // give D83D and lower ten DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// The one decoding: `owned`, where given, holds `file`'s bytes, which the
// text takes over where it is the file's own.
Decoded DecodeFrom(std::string_view file, std::string* owned) {
  Decoded decoded;
  decoded.encoding = EncodingOf(file);
  const auto keep = [&](std::size_t mark) {
    if (owned) {
      // `file` views these same bytes, so it must not be read after this erase; each case that
      // calls keep leaves the switch at once.
      owned->erase(0, mark);
      decoded.text = std::move(*owned);
    } else {
      decoded.text.assign(file.substr(mark));
    }
  };
  switch (decoded.encoding) {
    case Encoding::Bytes:
      keep(0);
      break;
    case Encoding::Utf8:
      keep(kUtf8Mark.size());
      break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
      const std::string_view body = file.substr(2);
      decoded.text = FromUtf16(body, decoded.encoding == Encoding::Utf16Be);
      // For FF FE 41 00 42 the text is "A" and the tail is the byte 42.
      if (body.size() % 2) decoded.odd_tail.assign(body.substr(body.size() - 1));
      break;
    }
  }
  return decoded;
}

}  // namespace

Encoding EncodingOf(std::string_view file) {
  if (file.starts_with(kUtf8Mark)) return Encoding::Utf8;
  if (file.starts_with(kUtf16LeMark)) return Encoding::Utf16Le;
  if (file.starts_with(kUtf16BeMark)) return Encoding::Utf16Be;
  return Encoding::Bytes;
}

Decoded Decode(std::string_view file) { return DecodeFrom(file, nullptr); }

// The parameter outlives the call, so the view and the pointer to the same string both hold while
// DecodeFrom runs.
Decoded DecodeOwned(std::string file) { return DecodeFrom(file, &file); }

std::string Encode(const Decoded& decoded) {
  switch (decoded.encoding) {
    case Encoding::Bytes:
      return decoded.text;
    case Encoding::Utf8:
      return std::string(kUtf8Mark) + decoded.text;
    case Encoding::Utf16Le:
      return std::string(kUtf16LeMark) + ToUtf16(decoded.text, false) + decoded.odd_tail;
    case Encoding::Utf16Be:
      return std::string(kUtf16BeMark) + ToUtf16(decoded.text, true) + decoded.odd_tail;
  }
  return decoded.text;
}

}  // namespace nupika::profile
