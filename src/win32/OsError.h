#pragma once
// A system call that the program cannot do without failed (a window class, the main window).
// Only start-up raises it; it ends the program with the start-up error box.

#include <windows.h>

#include <stdexcept>
#include <string>

#include "win32/ScopedHandle.h"
#include "win32/Utf.h"

namespace qf {

class EOSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error for `call` with the system's own text for GetLastError().
inline EOSError LastOsError(const std::string& call) {
  const DWORD code = GetLastError();
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const ScopedLocalMemory owner(buffer);  // freed also when the copy below throws
  std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return EOSError(call + " failed (" + std::to_string(code) + "): " + Narrow(text));
}

}  // namespace qf
