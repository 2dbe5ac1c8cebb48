// The pointer's display counter, for a system that has none of its own to
// keep (Windows keeps one): shown while it is 0 or more.
#pragma once

#include <cstdint>

namespace nupika {

class PointerCounter {
 public:
  constexpr PointerCounter() = default;
  constexpr explicit PointerCounter(int value) : value_(value) {}

  // One step up (show) or down (hide); the new value. Past either end of an
  // int it wraps round, as the system's own does: the saver reads the low
  // 16 bits and steps until they say enough, so every step must move them.
  constexpr int Change(bool show) {
    const auto bits = static_cast<std::uint32_t>(value_) + (show ? 1u : ~0u);
    value_ = static_cast<int>(bits);
    return value_;
  }
  constexpr int Value() const { return value_; }
  constexpr bool Visible() const { return value_ >= 0; }

 private:
  int value_ = 0;
};

}  // namespace nupika
