#pragma once
// The system's random number generator behind RandomSource: RtlGenRandom, in advapi32, a KnownDLL.

#include "platform/RandomSource.h"

namespace qf {

class Win32Random : public RandomSource {
 public:
  bool Bits64(std::uint64_t& bits) override;
};

}  // namespace qf
