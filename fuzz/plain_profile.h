// The profile-file read rules written the plain way, line after line with no
// shortcuts, for the fuzz target to hold the real reader to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "profile_text.h"

namespace nupika::fuzz {

inline std::string_view PlainTrim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

inline bool PlainSame(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file's text behind its byte-order mark, in 8-bit text, comes from the
// real decoder: these are the line rules.
inline std::optional<std::string> PlainFind(std::string_view file, std::string_view section, std::string_view key) {
  const std::string decoded = profile::Decode(file).text;
  std::string_view text = decoded;
  section = PlainTrim(section);
  key = PlainTrim(key);
  bool inside = false;
  while (!text.empty()) {
    const std::size_t newline = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    line = PlainTrim(line);
    if (line.empty()) continue;
    if (line.front() == '[' && line.rfind(']') != std::string_view::npos) {
      if (inside) return std::nullopt;  // only the first section of that name
      inside = PlainSame(PlainTrim(line.substr(1, line.rfind(']') - 1)), section);
      continue;
    }
    if (line.front() == ';' || !inside) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !PlainSame(PlainTrim(line.substr(0, equals)), key)) continue;
    std::string_view value = PlainTrim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace nupika::fuzz
