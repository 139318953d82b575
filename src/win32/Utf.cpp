#include "win32/Utf.h"

#include <windows.h>

#include <climits>

namespace qf {

std::wstring Widen(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLength = static_cast<int>(text.size());
  const int outLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
  if (outLength <= 0) return {};
  std::wstring wide(static_cast<size_t>(outLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, wide.data(), outLength);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLength = static_cast<int>(text.size());
  const int outLength = WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (outLength <= 0) return {};
  std::string narrow(static_cast<size_t>(outLength), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, narrow.data(), outLength, nullptr, nullptr);
  return narrow;
}

}  // namespace qf
