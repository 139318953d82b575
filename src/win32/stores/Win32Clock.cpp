#include "win32/stores/Win32Clock.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/Utf.h"

namespace qf {

namespace {

// The date of `time` in `format` (nullptr: DATE_SHORTDATE); empty when the system refuses.
std::wstring FormatDate(const SYSTEMTIME& time, const wchar_t* format) {
  const LCID locale = GetThreadLocale();
  const DWORD flags = format ? 0 : DATE_SHORTDATE;
  const int length = GetDateFormatW(locale, flags, &time, format, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length), L'\0');
  const int written = GetDateFormatW(locale, flags, &time, format, text.data(), length);
  if (written <= 0) return {};
  text.resize(static_cast<size_t>(written - 1));  // the count includes the terminating zero
  return text;
}

}  // namespace

std::string Win32Clock::ShortDateText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring text = FormatDate(now, nullptr);
  if (text.empty()) text = FormatDate(now, L"M/d/yy");
  if (text.empty()) {
    text = std::to_wstring(now.wMonth) + L"/" + std::to_wstring(now.wDay) + L"/" +
           std::to_wstring(now.wYear % 100 / 10) + std::to_wstring(now.wYear % 10);
  }
  return Narrow(text);
}

std::string Win32Clock::DateStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

std::uint64_t Win32Clock::Milliseconds() { return GetTickCount64(); }

}  // namespace qf
