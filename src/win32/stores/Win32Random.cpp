#include "win32/stores/Win32Random.h"

#include <windows.h>
// After <windows.h>: RtlGenRandom (SystemFunction036).
#include <ntsecapi.h>

namespace qf {

bool Win32Random::Bits64(std::uint64_t& bits) {
  bits = 0;
  return RtlGenRandom(&bits, sizeof bits) != FALSE;
}

}  // namespace qf
