#pragma once
// A seeded random source: the same seed gives the same bits, so a test sees the names a run makes.
// `failing` stands for a system that gives no random bits.

#include <cstdint>

#include "platform/RandomSource.h"

namespace qf {

class FakeRandom : public RandomSource {
 public:
  explicit FakeRandom(std::uint64_t seed = 0x5175696C6C66656EULL) : state_(seed) {}

  bool Bits64(std::uint64_t& bits) override {
    ++calls;
    if (failing) return false;
    // splitmix64: every seed gives a long run of well-spread values.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    bits = z ^ (z >> 31);
    return true;
  }

  bool failing = false;
  int calls = 0;

 private:
  std::uint64_t state_;
};

}  // namespace qf
