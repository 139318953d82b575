#pragma once
// UTF-8 (our internal text) <-> UTF-16 (the W functions) at the Win32 boundary.
// Invalid input never throws: ill-formed sequences become U+FFFD, as the system converter does.

#include <string>

namespace qf {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace qf
