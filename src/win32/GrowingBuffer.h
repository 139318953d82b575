#pragma once
// The one loop for Win32 calls that fill a caller's buffer with text and say when it was too small.

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

namespace qf {

// Calls `fill(buffer, capacity)` until the text fits. `fill` gives the text's length when it fits
// (less than the capacity), a length of at least the capacity when it does not (the size it needs,
// or the capacity itself for calls that cut the text off), and 0 when the call failed: then the
// result is nothing, and GetLastError() still tells why.
template <class Fill>
std::optional<std::wstring> ReadGrowing(Fill fill, DWORD capacity = MAX_PATH) {
  std::wstring text(std::max<DWORD>(capacity, 1), L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return std::nullopt;
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(std::max<std::size_t>(length, text.size() * 2));
  }
}

}  // namespace qf
