#pragma once
#include <cstdint>

namespace qf {

// The gauge position for DoneBytes of TotalBytes, on the 1..10001 scale of the extraction:
// DoneBytes * 10000 / TotalBytes in extended precision, rounded half to even, its low 32 bits
// plus 1; 2147483647 when the quotient cannot be converted.
std::int64_t ProgressPosition(std::int64_t doneBytes, std::int64_t totalBytes);

}  // namespace qf
