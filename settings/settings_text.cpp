#include "settings_text.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "file_replace.h"
#include "text_encoding.h"

namespace nupika {
namespace {

std::string FileText(Runtime& runtime, const std::string& path) {
  // What cannot be read is left empty: a file of no keys.
  std::string bytes;
  ReadWhole(*runtime.Files(), path, bytes);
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
  if (text.size() < capacity) return text;
  if (unit == TextUnit::Byte) {
    text.resize(capacity - 1);
    return text;
  }
  std::size_t end = 0;
  for (std::size_t units = 0; end < text.size();) {
    const profile::Utf8Character character = profile::Utf8CharacterAt(text, end);
    const std::size_t more = character.code >= 0x10000 ? 2 : 1;
    if (units + more > capacity - 1) break;
    units += more;
    end += character.bytes;
  }
  text.resize(end);
  return text;
}

SettingsText::SettingsText(Runtime& runtime, const std::string& path)
    : reader_(FileText(runtime, path)), unit_(runtime.ValueUnit()) {}

std::optional<std::string> SettingsText::Find(std::string_view section, std::string_view key) {
  std::optional<std::string> value = reader_.Find(section, key);
  if (!value) return std::nullopt;
  if (const std::size_t nul = value->find('\0'); nul != std::string::npos) value->resize(nul);
  return InValueBuffer(std::move(*value), kValueCapacity, unit_);
}

}  // namespace nupika
