#pragma once
// The one source of random bits for names no other program can guess. The system's generator
// stands behind it (RtlGenRandom on Windows, getrandom on POSIX); tests give a seeded one.

#include <cstdint>

namespace qf {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // 64 random bits; false when the system gives none. The caller then makes no name: a clock or a
  // counter instead would be guessable.
  virtual bool Bits64(std::uint64_t& bits) = 0;
};

}  // namespace qf
