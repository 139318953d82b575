#pragma once
// The Log port on a file: each event is appended as one line of UTF-8 text, after the local time
// ("2026-12-16 18:30:05.120 "), and handed to the system before Write returns, so that a crash
// leaves every line up to it. Line breaks inside an event become spaces. Each run has a file of
// its own (LogFileName.h): the log is only ever a new file, never one that was there, so that a
// link another program put in the temporary folder never has the elevated installer write
// through it.

#include <windows.h>

#include <string>

#include "platform/Log.h"
#include "win32/ScopedHandle.h"

namespace qf {

class FileLog final : public Log {
 public:
  // Creates the file new (CREATE_NEW, a link at the name neither followed nor opened) and checks
  // the open file is plain: no reparse point, one name only. Otherwise the log drops every event,
  // and NameTaken() says whether the name was there already (the caller may try another).
  explicit FileLog(const std::string& path);
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  bool IsOpen() const { return file_.IsValid(); }
  bool NameTaken() const { return nameTaken_; }
  void Write(const std::string& event) override;

 private:
  ScopedFileHandle file_;
  bool nameTaken_ = false;
};

// The line as it is written: time, a space, the event with its line breaks made spaces, CR LF.
std::string LogLine(const SYSTEMTIME& time, const std::string& event);

}  // namespace qf
