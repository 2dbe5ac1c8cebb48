#pragma once

#include <cstdint>

namespace nupika {

// The pet's own pseudo-random numbers. Never seeded: every run starts from
// the same state, so the pet repeats its choices each time the saver starts,
// and both builds draw the same sequence.
//
// Algorithm: xorshift32 (shifts 13, 17, 5) from the state 0x4E555049
// ("NUPI"); r is the top 24 bits of the state over 2^24, exact in single
// precision, so 0 <= r <= 1 - 2^-24.
class PetRandom {
 public:
  static constexpr std::uint32_t kStart = 0x4E555049u;

  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
  }

 private:
  std::uint32_t state_ = kStart;
};

}  // namespace nupika
