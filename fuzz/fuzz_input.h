// Takes a fuzzer's bytes apart into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nupika::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::int64_t Int64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | Byte();
    return static_cast<std::int64_t>(v);
  }
  // Up to `max` characters of `alphabet`, chosen by the bytes.
  std::string Word(std::string_view alphabet, std::size_t max) {
    std::string word;
    const std::size_t n = Byte() % (max + 1);
    for (std::size_t i = 0; i < n; ++i) word += alphabet[Byte() % alphabet.size()];
    return word;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace nupika::fuzz
