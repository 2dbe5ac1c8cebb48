#include "settings_text.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "file_replace.h"
#include "text_encoding.h"

namespace nupika {
namespace {

// How many bytes the UTF-8 character at the start of `text` takes, and how
// many UTF-16 characters make it; a byte that starts no whole character
// counts as one of each, as it stands.
std::pair<std::size_t, std::size_t> Utf8Character(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (length > text.size()) return {1, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return {1, 1};
  }
  return {length, length == 4 ? 2 : 1};
}

std::string FileText(Runtime& runtime, const std::string& path) {
  std::string bytes;
  if (ReadWhole(*runtime.Files(), path, bytes) != FileError::None) bytes.clear();
  // An 8-bit file in a system's own code page is made UTF-8 whole before
  // its lines are read, so that a double-byte character's second byte is
  // never taken for a "[" or a "=".
  if (profile::EncodingOf(bytes) == profile::Encoding::Bytes &&
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    if (std::optional<std::string> text = runtime.CodePageText(bytes)) bytes = "\xEF\xBB\xBF" + *text;
  }
  return bytes;
}

}  // namespace

std::string InValueBuffer(std::string text, std::size_t capacity, TextUnit unit) {
  if (capacity == 0) return {};
  if (unit == TextUnit::Byte || text.size() < capacity) return profile::InBuffer(std::move(text), capacity);
  std::size_t end = 0;
  for (std::size_t units = 0; end < text.size();) {
    const auto [bytes, more] = Utf8Character(std::string_view(text).substr(end));
    if (units + more > capacity - 1) break;
    units += more;
    end += bytes;
  }
  text.resize(end);
  return text;
}

SettingsText::SettingsText(Runtime& runtime, const std::string& path)
    : reader_(FileText(runtime, path)), unit_(runtime.ValueUnit()) {}

std::optional<std::string> SettingsText::Find(std::string_view section, std::string_view key) {
  std::optional<std::string> value = reader_.Find(section, key);
  if (!value) return std::nullopt;
  return InValueBuffer(profile::ReadResult(std::move(value), ""), kValueCapacity, unit_);
}

}  // namespace nupika
