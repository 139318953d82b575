#include "win32/Win32Environment.h"

#include <windows.h>

#include "win32/Utf.h"

namespace qf {

std::optional<std::string> Win32Environment::Lookup(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Zero is also the length of a variable that is set to nothing.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Narrow(value);
    }
    value.resize(length);  // too small: `length` counts the terminating zero; ask again
  }
}

}  // namespace qf
