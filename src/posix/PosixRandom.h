#pragma once
// The system's random number generator behind RandomSource: getrandom.

#include "platform/RandomSource.h"

namespace qf {

class PosixRandom : public RandomSource {
 public:
  bool Bits64(std::uint64_t& bits) override;
};

}  // namespace qf
