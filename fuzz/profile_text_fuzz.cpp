// The profile-file text rules on any bytes: every key of every section reads
// as the plain line-by-line rules read it, whether asked once or after
// others (whatever the reader remembers), and a write changes the key
// written to the value written and no other key.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "plain_profile.h"
#include "profile_text.h"

namespace {

using nupika::profile::FindValue;
using nupika::profile::Reader;
using nupika::profile::SetValue;

// Names and values that a write stores as they are: no blank or quote at
// their ends, no line break, no "=" or "]" in a name, no ";" or "[" before it.
constexpr std::string_view kNameLetters = "aAbBdeEfiIlLmMnNoOpPtTvVwW0123456789 .-_";
constexpr std::string_view kValueLetters = "0123456789-.xy =\"'[];";

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Sound(std::string_view name) { return !name.empty() && name.front() != ' ' && name.back() != ' '; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Names are the same when they match without regard to ASCII case or the
// blanks around them.
bool SameName(std::string_view a, std::string_view b) {
  a = Trimmed(a);
  b = Trimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nupika::fuzz::Input in(data, size);
  const std::size_t remembered = in.Byte() % 4;
  std::vector<std::pair<std::string, std::string>> names;
  const int asked = 1 + in.Byte() % 8;
  for (int i = 0; i < asked; ++i) {
    std::string section = in.Word(kNameLetters, 6), key = in.Word(kNameLetters, 6);
    names.emplace_back(std::move(section), std::move(key));
  }
  std::string value = in.Word(kValueLetters, 8);
  // Cut until it reads as itself: no blank at either end, no quotes around it.
  for (;;) {
    if (!value.empty() && value.front() == ' ') {
      value.erase(0, 1);
    } else if (!value.empty() && value.back() == ' ') {
      value.pop_back();
    } else if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value.pop_back();
    } else {
      break;
    }
  }
  const std::string text(in.Rest());

  // Asked one after another, as a start does, with few keys remembered.
  Reader reader(text, remembered);
  std::vector<std::optional<std::string>> before;
  for (const auto& [section, key] : names) {
    before.push_back(reader.Find(section, key));
    Require(before.back() == FindValue(text, section, key));
    Require(before.back() == nupika::fuzz::PlainFind(text, section, key));
  }

  const auto& [section, key] = names.front();
  if (!Sound(section) || !Sound(key) || value.find_first_of("\r\n") != std::string::npos) return 0;
  const std::string written = SetValue(text, section, key, value);
  Require(FindValue(written, section, key) == value);
  Require(nupika::fuzz::PlainFind(written, section, key) == value);
  for (std::size_t i = 1; i < names.size(); ++i) {
    const auto& [s, k] = names[i];
    if (SameName(s, section) && SameName(k, key)) continue;
    Require(FindValue(written, s, k) == before[i]);
  }
  return 0;
}
