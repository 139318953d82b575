#include "win32/FileLog.h"

#include <cstdio>

#include "win32/Utf.h"

namespace qf {

FileLog::FileLog(const std::string& path)
    // FILE_APPEND_DATA alone: every write lands at the end, also when another run appends too.
    : file_(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {}

std::string LogLine(const SYSTEMTIME& time, const std::string& event) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  std::string line = stamp;
  line.reserve(line.size() + event.size() + 2);
  for (const char c : event) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += "\r\n";
  return line;
}

void FileLog::Write(const std::string& event) {
  if (!IsOpen()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string line = LogLine(now, event);
  // One call per line: the system keeps it even if this process dies right after.
  DWORD written = 0;
  WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace qf
