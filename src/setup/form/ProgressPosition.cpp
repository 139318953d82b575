#include "setup/form/ProgressPosition.h"

#include <cmath>
#include <cstdint>

namespace qf {

std::int64_t ProgressPosition(std::int64_t doneBytes, std::int64_t totalBytes) {
  // A signed 64-bit product that wraps as the original arithmetic does.
  const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(doneBytes) * 10000u);
  // Extended precision, then round half to even (the default rounding mode).
  const long double quotient = static_cast<long double>(product) / static_cast<long double>(totalBytes);
  const long double rounded = std::nearbyintl(quotient);
  constexpr long double kLimit = 9223372036854775808.0L;             // 2^63
  if (!(rounded < kLimit && rounded >= -kLimit)) return 2147483647;  // the conversion fails
  const auto low = static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded));
  return static_cast<std::int32_t>(low + 1u);
}

}  // namespace qf
