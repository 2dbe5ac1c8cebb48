// One table of profile-file cases, run against our Linux reader and writer
// (unit tests) and, under Wine (tests/wine_profile), against the Windows
// profile functions and the Windows build's own reader and writer, so all
// are held to the same answers.
//
// Every case starts from `before` (or no file), writes `write` when given,
// then reads `section`/`key` as the settings do (fallback "", 255
// characters) and expects `read`; the file must then hold `after` byte for
// byte (for a read-only case: be unchanged, or still absent).
//
// Where Wine's file differs from Windows', `wine` says why. Windows edits the
// file in place and keeps every byte it does not change, as we do; Wine
// rewrites the whole file from what it parsed (WineRewrite below), so it
// drops blank lines, removes blanks around names and values and ends every
// line with CRLF, in the file's own encoding. Read results never differ.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "profile_text.h"

namespace nupika::testing {

using namespace std::string_view_literals;

struct ProfileCase {
  const char* name;
  std::optional<std::string_view> before;  // the file's bytes; nothing: no file
  const char* section;
  const char* key;
  std::optional<std::string_view> write;  // the value written first; nothing: only a read
  std::string_view read;
  std::optional<std::string_view> after = std::nullopt;  // the file after the write
  const char* wine = nullptr;                            // why Wine leaves WineRewrite(after) instead
};

inline constexpr const char* kWineDropsBlankLines = "Wine drops blank lines; Windows keeps them where they are";
inline constexpr const char* kWineTrimsLines =
    "Wine removes the blanks around every name and value of the file; Windows keeps lines it does not change";
inline constexpr const char* kWineLineEndings =
    "Wine ends every line with CRLF; we keep the file's own line ends, LF or CR (Windows would add its new "
    "line with CRLF); all read alike";
inline constexpr const char* kWineDropsEofMark =
    "Wine drops a line of ^Z alone, as it drops blank lines; Windows keeps it";
inline constexpr const char* kWineFinalNewline =
    "Wine ends the last line with CRLF; Windows and we change only the value";

// Long values, as macros too so file bytes can be spelled around them.
#define NUPIKA_254                                                                                       \
  "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890" \
  "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890" \
  "12345678901234567890123456789012345678901234567890abcd"
#define NUPIKA_300 NUPIKA_254 "efghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"
// A UTF-16 file: the byte-order mark and the text, little-endian (or
// big-endian), each character two bytes.
inline std::string_view Utf16(std::u16string_view text, bool big_endian = false) {
  static std::deque<std::string> kept;  // the table's views point in here
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return kept.emplace_back(std::move(bytes));
}

inline constexpr std::string_view k254 = NUPIKA_254;
inline constexpr std::string_view k300 = NUPIKA_300;
static_assert(k254.size() == 254 && k300.size() == 300);

// clang-format off
inline const ProfileCase kProfileCases[] = {
    // Reading.
    {"missing file", std::nullopt, "time", "Val1", {}, ""},
    {"missing section", "[Window]\r\ntop1=1470\r\n"sv, "time", "Val1", {}, ""},
    {"missing key", "[time]\r\nVal1=1\r\n"sv, "time", "Val2", {}, ""},
    {"names match without regard to case", "[TIME]\r\nvAL1=1\r\n"sv, "time", "Val1", {}, "1"},
    {"blanks around names and values ignored, inner ones kept", " \t[ time ]\t \r\n \tVal1 \t= 1 2 \t\r\n"sv,
     "time", "Val1", {}, "1 2"},
    {"first of two equal keys", "[time]\r\nVal1=1\r\nval1=0\r\n"sv, "time", "Val1", {}, "1"},
    {"only the first of two equal sections", "[time]\r\nVal1=1\r\n[Time]\r\nVal2=1\r\n"sv, "time", "Val2", {},
     ""},
    {"a key of the section before is not found", "[Window]\r\nVal1=1\r\n[time]\r\nVal2=1\r\n"sv, "time", "Val1",
     {}, ""},
    {"a key before any section belongs to none", "Val1=1\r\n[time]\r\nVal2=1\r\n"sv, "time", "Val1", {}, ""},
    {"a comment line is no key", "[time]\r\n;Val1=1\r\nVal2=1\r\n"sv, "time", "Val1", {}, ""},
    {"a line without = is no key", "[time]\r\nVal1\r\nVal2=1\r\n"sv, "time", "Val1", {}, ""},
    {"LF file", "[Window]\ntop1=1\n[time]\nVal1=0\n"sv, "time", "Val1", {}, "0"},
    {"no final newline", "[time]\r\nVal1=1"sv, "time", "Val1", {}, "1"},
    {"value of 254 characters read whole", "[time]\r\nVal1=" NUPIKA_254 "\r\n"sv, "time", "Val1", {}, k254},
    {"longer value cut to 254 characters", "[time]\r\nVal1=" NUPIKA_300 "\r\n"sv, "time", "Val1", {}, k254},
    {"one pair of quotes around the value stripped", "[time]\r\nVal1=\"1\"\r\nVal2='2\r\n"sv, "time", "Val1",
     {}, "1"},
    {"an unpaired quote kept", "[time]\r\nVal1=\"1\"\r\nVal2='2\r\n"sv, "time", "Val2", {}, "'2"},
    {"a NUL ends the value", "[time]\r\nVal1=1\0002\r\n"sv, "time", "Val1", {}, "1"},

    // Writing.
    {"file created", std::nullopt, "time", "Val1", "1"sv, "1", "[time]\r\nVal1=1\r\n"sv},
    {"empty file", ""sv, "time", "Val1", "1"sv, "1", "[time]\r\nVal1=1\r\n"sv},
    {"new section appended after the last line", "[Window]\r\ntop1=1470\r\nleft1=855\r\n"sv, "time", "Val1",
     "1"sv, "1", "[Window]\r\ntop1=1470\r\nleft1=855\r\n[time]\r\nVal1=1\r\n"sv},
    {"new section after a file with no final newline", "[Window]\r\ntop1=1470"sv, "time", "Val1", "1"sv, "1",
     "[Window]\r\ntop1=1470\r\n[time]\r\nVal1=1\r\n"sv},
    {"new section after a blank last line", "[Window]\r\ntop1=1470\r\n\r\n"sv, "time", "Val1", "1"sv, "1",
     "[Window]\r\ntop1=1470\r\n\r\n[time]\r\nVal1=1\r\n"sv, kWineDropsBlankLines},
    {"key added after the section's last key", "[time]\r\nVal1=1\r\n[Window]\r\ntop1=1470\r\n"sv, "time", "Val2",
     "0"sv, "0", "[time]\r\nVal1=1\r\nVal2=0\r\n[Window]\r\ntop1=1470\r\n"sv},
    {"key added before the section's trailing blank lines", "[time]\r\nVal1=1\r\n\r\n\r\n[Window]\r\ntop1=1\r\n"sv,
     "time", "Val2", "0"sv, "0", "[time]\r\nVal1=1\r\nVal2=0\r\n\r\n\r\n[Window]\r\ntop1=1\r\n"sv,
     kWineDropsBlankLines},
    {"key added to a section without keys", "[time]\r\n[Window]\r\ntop1=1470\r\n"sv, "time", "Val1", "1"sv, "1",
     "[time]\r\nVal1=1\r\n[Window]\r\ntop1=1470\r\n"sv},
    {"key added after the last line of a file with no final newline", "[time]\r\nVal1=0"sv, "time", "Val2", "1"sv,
     "1", "[time]\r\nVal1=0\r\nVal2=1\r\n"sv},
    {"value replaced in place, the line's key spelling kept", "[Time]\r\n  VAL1 \t=  0 \r\nVal2=0\r\n"sv, "time",
     "Val1", "1"sv, "1", "[Time]\r\nVAL1=1\r\nVal2=0\r\n"sv},
    {"comments, unknown keys and sections kept",
     "; caf\xE9 settings\r\n[Mine]\r\nk=v\r\n[time]\r\n; clock\r\nVal1=0\r\nOther=x\r\n[Window]\r\ntop1=5\r\n"sv,
     "time", "Val1", "1"sv, "1",
     "; caf\xE9 settings\r\n[Mine]\r\nk=v\r\n[time]\r\n; clock\r\nVal1=1\r\nOther=x\r\n[Window]\r\ntop1=5\r\n"sv},
    {"a line without = kept and passed over", "[time]\r\nnote\r\nVal1=0\r\n"sv, "time", "Val2", "1"sv, "1",
     "[time]\r\nnote\r\nVal1=0\r\nVal2=1\r\n"sv},
    {"first of two equal keys replaced", "[time]\r\nVal1=0\r\nVal1=0\r\n"sv, "time", "Val1", "1"sv, "1",
     "[time]\r\nVal1=1\r\nVal1=0\r\n"sv},
    {"key added to the first of two equal sections", "[time]\r\nVal1=0\r\n[time]\r\nVal2=0\r\n"sv, "time", "Val2",
     "1"sv, "1", "[time]\r\nVal1=0\r\nVal2=1\r\n[time]\r\nVal2=0\r\n"sv},
    {"value of 254 characters written and read whole", "[time]\r\nVal1=0\r\n"sv, "time", "Val1", k254, k254,
     "[time]\r\nVal1=" NUPIKA_254 "\r\n"sv},
    {"longer value written whole, read cut", "[time]\r\nVal1=0\r\n"sv, "time", "Val1", k300, k254,
     "[time]\r\nVal1=" NUPIKA_300 "\r\n"sv},
    {"other lines' blanks kept", " [Window] \r\n  top1 = 5 \r\n[ time ]\r\nVal1=0\r\n"sv, "time", "Val1", "1"sv, "1",
     " [Window] \r\n  top1 = 5 \r\n[ time ]\r\nVal1=1\r\n"sv, kWineTrimsLines},
    {"LF file keeps LF for a new key", "[time]\nVal1=0\n[Window]\ntop1=1\n"sv, "time", "Val2", "1"sv, "1",
     "[time]\nVal1=0\nVal2=1\n[Window]\ntop1=1\n"sv, kWineLineEndings},
    {"LF file keeps LF for a new section", "[Window]\ntop1=1\n"sv, "time", "Val1", "1"sv, "1",
     "[Window]\ntop1=1\n[time]\nVal1=1\n"sv, kWineLineEndings},
    {"value replaced on a last line with no final newline", "[time]\r\nVal1=0"sv, "time", "Val1", "1"sv, "1",
     "[time]\r\nVal1=1"sv, kWineFinalNewline},

    // Files as editors other than Notepad's old self leave them: read.
    {"a UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[time]\r\nVal1=1\r\n"sv, "time", "Val1", {},
     "1"},
    {"a UTF-8 file's value comes as it is", "\xEF\xBB\xBF[time]\r\nVal1=\xE8\xA1\xA8\xE7\xA4\xBA\r\n"sv, "time",
     "Val1", {}, "\xE8\xA1\xA8\xE7\xA4\xBA"},
    {"CR alone ends lines", "[Window]\rtop1=5\r[time]\rVal1=1\r"sv, "time", "Val1", {}, "1"},
    {"a CR alone between LF lines", "[other]\r[time]\nVal1=1\n"sv, "time", "Val1", {}, "1"},
    {"a CR alone ends a value", "[time]\r\nVal1=1\rVal2=2\r\n"sv, "time", "Val2", {}, "2"},
    {"^Z at a line's end is a blank", "[time]\r\nVal1=1\x1A\r\n"sv, "time", "Val1", {}, "1"},
    {"^Z before a header is a blank", "\x1A[time]\r\nVal1=1\r\n"sv, "time", "Val1", {}, "1"},
    {"a form feed before a header is a blank", "[Window]\r\ntop1=5\r\n\f[time]\r\nVal1=1\r\n"sv, "time", "Val1",
     {}, "1"},
    {"a vertical tab at a line's end is a blank", "[time]\r\nVal1=1\v\r\n"sv, "time", "Val1", {}, "1"},
    {"a form feed inside a value is kept", "[time]\r\nVal1=1\f2\r\n"sv, "time", "Val1", {}, "1\f2"},
    {"UTF-16 with its byte-order mark", Utf16(u"[time]\r\nVal1=1\r\n"), "time", "Val1", {}, "1"},
    {"a UTF-16 file's value comes as UTF-8", Utf16(u"[time]\r\nVal1=表示\r\n"), "time", "Val1", {},
     "\xE8\xA1\xA8\xE7\xA4\xBA"},
    {"big-endian UTF-16 with its byte-order mark", Utf16(u"[time]\r\nVal1=1\r\n", true), "time", "Val1", {}, "1"},

    // ... and written: the encoding, the mark and the line ends stay.
    {"a UTF-8 file keeps its mark", "\xEF\xBB\xBF[time]\r\nVal1=0\r\n"sv, "time", "Val1", "1"sv, "1",
     "\xEF\xBB\xBF[time]\r\nVal1=1\r\n"sv},
    {"a new section after the UTF-8 mark's first", "\xEF\xBB\xBF[Window]\r\ntop1=5\r\n"sv, "time", "Val1", "1"sv, "1",
     "\xEF\xBB\xBF[Window]\r\ntop1=5\r\n[time]\r\nVal1=1\r\n"sv},
    {"a CR file keeps CR for a new key", "[time]\rVal1=0\r[Window]\rtop1=1\r"sv, "time", "Val2", "1"sv, "1",
     "[time]\rVal1=0\rVal2=1\r[Window]\rtop1=1\r"sv, kWineLineEndings},
    {"mixed line ends kept", "[other]\r[time]\nVal1=0\n"sv, "time", "Val1", "1"sv, "1",
     "[other]\r[time]\nVal1=1\n"sv, kWineLineEndings},
    {"a closing ^Z stays last", "[Window]\r\ntop1=5\r\n\x1A"sv, "time", "Val1", "1"sv, "1",
     "[Window]\r\ntop1=5\r\n[time]\r\nVal1=1\r\n\x1A"sv, kWineDropsEofMark},
    {"a key added before a closing ^Z", "[time]\r\nVal1=0\r\n\x1A"sv, "time", "Val2", "1"sv, "1",
     "[time]\r\nVal1=0\r\nVal2=1\r\n\x1A"sv, kWineDropsEofMark},
    {"a value ended by ^Z replaced", "[time]\r\nVal1=0\x1A\r\nVal2=0\r\n"sv, "time", "Val1", "1"sv, "1",
     "[time]\r\nVal1=1\r\nVal2=0\r\n"sv},
    {"a key added to a section behind a form feed", "[Window]\r\ntop1=5\r\n\f[time]\r\nVal1=0\r\n"sv, "time",
     "Val2", "1"sv, "1", "[Window]\r\ntop1=5\r\n\f[time]\r\nVal1=0\r\nVal2=1\r\n"sv, kWineTrimsLines},
    {"a UTF-16 file stays UTF-16", Utf16(u"; 設定\r\n[time]\r\nVal1=0\r\n"), "time", "Val1", "1"sv, "1",
     Utf16(u"; 設定\r\n[time]\r\nVal1=1\r\n")},
    {"a new section in a UTF-16 file", Utf16(u"[Window]\r\ntop1=5\r\n"), "time", "Val1", "1"sv, "1",
     Utf16(u"[Window]\r\ntop1=5\r\n[time]\r\nVal1=1\r\n")},
    {"a big-endian UTF-16 file stays so", Utf16(u"[time]\r\nVal1=0\r\n", true), "time", "Val2", "1"sv, "1",
     Utf16(u"[time]\r\nVal1=0\r\nVal2=1\r\n", true)},
};
// clang-format on

#undef NUPIKA_254
#undef NUPIKA_300

// The file Wine leaves after a write: every line trimmed, blank lines
// dropped, "[name]" and "name=value" without blanks, each line ended by
// CRLF.
inline std::string WineRewrite(std::string_view file) {
  const auto trim = [](std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
  };
  profile::Decoded decoded = profile::Decode(file);
  std::string_view text = decoded.text;
  std::string out;
  while (!text.empty()) {
    const std::size_t newline = text.find_first_of("\r\n");
    const std::string_view line = trim(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.empty()) continue;
    const std::size_t close = line.rfind(']');
    const std::size_t equals = line.find('=');
    if (line.front() == '[' && close != std::string_view::npos) {
      out.append("[").append(trim(line.substr(1, close - 1))).append("]");
    } else if (equals != std::string_view::npos) {
      out.append(trim(line.substr(0, equals))).append("=").append(trim(line.substr(equals + 1)));
    } else {
      out.append(line);
    }
    out.append("\r\n");
  }
  decoded.text = std::move(out);
  return profile::Encode(decoded);
}

// Bytes as a failure message can show them.
inline std::string Shown(const std::optional<std::string_view>& bytes) {
  if (!bytes) return "<no file>";
  std::string out;
  for (const unsigned char c : *bytes) {
    char hex[8];
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c >= 0x7F) std::snprintf(hex, sizeof hex, "\\x%02X", c), out += hex;
    else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace nupika::testing
