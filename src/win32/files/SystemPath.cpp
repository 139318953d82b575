#include "win32/files/SystemPath.h"

#include <windows.h>

#include "platform/ExtendedPath.h"
#include "win32/GrowingBuffer.h"
#include "win32/Utf.h"

namespace qf {

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Widen(path);
  // Short, or a device or extended path already, which the system takes as it is.
  if (wide.size() < kLongPathLength || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0)
    return wide;
  const auto full = ReadGrowing(
      [&wide](wchar_t* buffer, DWORD size) { return GetFullPathNameW(wide.c_str(), size, buffer, nullptr); });
  if (!full) return wide;
  return Widen(ExtendedLengthPath(Narrow(*full)));
}

}  // namespace qf
