#pragma once
// The Log port on a file: each event is appended as one line of UTF-8 text, after the local time
// ("2026-12-16 18:30:05.120 "), and handed to the system before Write returns, so that a crash
// leaves every line up to it. Line breaks inside an event become spaces. Several runs may append
// to the same file at once; each line stays whole.

#include <windows.h>

#include <string>

#include "platform/Log.h"
#include "win32/ScopedHandle.h"

namespace qf {

class FileLog final : public Log {
 public:
  // Opens (or makes) the file for appending. A file that cannot be opened makes a log that
  // drops every event.
  explicit FileLog(const std::string& path);
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  bool IsOpen() const { return file_.IsValid(); }
  void Write(const std::string& event) override;

 private:
  ScopedFileHandle file_;
};

// The line as it is written: time, a space, the event with its line breaks made spaces, CR LF.
std::string LogLine(const SYSTEMTIME& time, const std::string& event);

}  // namespace qf
