#include "win32/stores/FileLog.h"

#include <cstdio>

#include "win32/Utf.h"
#include "win32/guard/FinalPath.h"

namespace qf {

FileLog::FileLog(const std::string& path)
    // FILE_APPEND_DATA: every write lands at the end. Readable by a viewer while it grows.
    : file_(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {
  if (!IsOpen()) {
    const DWORD error = GetLastError();
    nameTaken_ = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return;
  }
  // What was opened must be the new plain file, at the very path asked for, before a line is
  // written: a folder link or junction at any level of the path, or a folder of it renamed and
  // replaced meanwhile, shows as another final path of the handle (FinalPath.h), and a Unix link
  // under Wine too.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file_.Get(), &information) == 0 || information.nNumberOfLinks != 1 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !HandleIsAt(file_.Get(), LongFullPath(Widen(path)))) {
    // The new, empty file goes again, unwritten: opened anew for that (the log's own handle has no
    // DELETE access, so that a viewer sharing reading and writing only can open the log), and only
    // when it is still that very file, empty.
    const std::wstring made = FinalPathOf(file_.Get());
    file_.Close();
    ScopedFileHandle again(CreateFileW(Widen(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION left{};
    if (again && !made.empty() && HandleIsAt(again.Get(), made) &&
        GetFileInformationByHandle(again.Get(), &left) != 0 && left.nFileSizeHigh == 0 &&
        left.nFileSizeLow == 0) {
      FILE_DISPOSITION_INFO remove = {};
      remove.DeleteFile = TRUE;
      SetFileInformationByHandle(again.Get(), FileDispositionInfo, &remove, sizeof remove);
    }
  }
}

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
