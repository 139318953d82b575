#include "win32/TemporaryCopy.h"

#include <windows.h>

#include "platform/PathText.h"
#include "win32/ScopedHandle.h"
#include "win32/Utf.h"

namespace qf {

namespace {

// The path text is taken apart before the wide call, at the boundary.
std::wstring WideFolderOf(const std::string& path) { return Widen(FolderOf(path)); }

}  // namespace

bool StartCopy(const std::string& copyFile, const std::string& copyFolder) {
  const std::wstring copy = Widen(copyFile);
  const std::wstring folder = Widen(copyFolder);
  // Quoted, as the program's own name is the first word of its command line.
  std::wstring commandLine = L"\"" + copy + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Its own folder as the current one: the game's folder must not stay in use.
  if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    return false;
  }
  const ScopedKernelHandle thread(process.hThread), copyProcess(process.hProcess);
  // Lets the copy take the foreground, as this run had it.
  AllowSetForegroundWindow(process.dwProcessId);
  return true;
}

CopyRemoval RemoveRunningCopy(const std::string& exeFileName) {
  const std::wstring file = Widen(exeFileName);
  const std::wstring folder = WideFolderOf(exeFileName);
  // The copy ran with its own folder as the current one, which would keep that folder in use.
  SetCurrentDirectoryW(WideFolderOf(FolderOf(exeFileName)).c_str());
  if (DeleteFileW(file.c_str()) && RemoveDirectoryW(folder.c_str())) return CopyRemoval::kRemoved;
  // Windows keeps a running program's file: the next restart removes it, the file first so
  // that its folder is empty by then.
  bool scheduled = true;
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
    scheduled = MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  scheduled = MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0 && scheduled;
  return scheduled ? CopyRemoval::kAtRestart : CopyRemoval::kLeft;
}

}  // namespace qf
