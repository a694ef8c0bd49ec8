// The random numbers of a program that never seeds its generator: a 24-bit
// linear congruential generator from a fixed start, so every run gives the
// same sequence. Values lie in [0, 1).
#pragma once

#include <cstdint>

namespace vulser::platform {

class UnseededRandom {
 public:
  double Next() {
    seed_ = (seed_ * 0x43FD43FDU + 0xC39EC3U) & 0xFFFFFFU;
    return seed_ / 16777216.0;
  }

 private:
  std::uint32_t seed_ = 0x50000;
};

}  // namespace vulser::platform
