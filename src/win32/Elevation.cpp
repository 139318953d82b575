#include "win32/Elevation.h"

#include <windows.h>
// After <windows.h>: RtlGenRandom (SystemFunction036).
#include <ntsecapi.h>

#include "win32/ScopedHandle.h"

namespace qf {

std::uint64_t RandomBits64(bool& ok) {
  std::uint64_t bits = 0;
  ok = RtlGenRandom(&bits, sizeof bits) != FALSE;
  return ok ? bits : 0;
}

bool RunsElevated() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return false;
  const ScopedKernelHandle owner(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0 &&
         elevation.TokenIsElevated != 0;
}

}  // namespace qf
