#include "win32/stores/Win32Environment.h"

#include <windows.h>

#include "win32/GrowingBuffer.h"
#include "win32/Utf.h"

namespace qf {

std::optional<std::string> Win32Environment::Lookup(const std::string& name) {
  const std::wstring wideName = Widen(name);
  SetLastError(ERROR_SUCCESS);
  const auto value =
      ReadGrowing([&wideName](wchar_t* buffer,
                              DWORD size) { return GetEnvironmentVariableW(wideName.c_str(), buffer, size); },
                  256);
  if (value) return Narrow(*value);
  // Zero is also the length of a variable that is set to nothing.
  if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return std::string();
}

}  // namespace qf
