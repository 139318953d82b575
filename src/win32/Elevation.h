#pragma once
// What the installer asks of the system to make names no other program can guess, and to know
// whether what it makes must be shut to programs without elevation.

#include <cstdint>

namespace qf {

// 64 bits from the system's random number generator (RtlGenRandom, in advapi32, a KnownDLL).
// `ok` false when the system gives none: the caller then makes no name (a clock or a counter
// instead would be guessable).
std::uint64_t RandomBits64(bool& ok);

// True when this process runs with an elevated (full administrator) token.
bool RunsElevated();

}  // namespace qf
