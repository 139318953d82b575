#include "win32/guard/TemporaryCopy.h"

#include <windows.h>

#include "platform/PathText.h"
#include "win32/ScopedHandle.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"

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
  const std::string folder = FolderOf(exeFileName);
  // The copy ran with its own folder as the current one, which would keep that folder in use.
  SetCurrentDirectoryW(WideFolderOf(folder).c_str());
  // Each name from the held folder above it (HeldFolder), so that a folder another program put at
  // the copy's folder's name is never entered. Nothing is left for the next restart: the session
  // manager would then delete whatever another program of the user had put at these names by then.
  Win32FileSystem files;
  const auto temp = files.HoldFolder(FolderOf(folder));
  if (!temp) return CopyRemoval::kLeft;
  {
    const auto own = temp->OpenFolder(FileNameOf(folder));
    // Windows keeps a running program's file: then the copy stays in the temporary folder.
    if (!own || !own->RemoveFile(FileNameOf(exeFileName))) return CopyRemoval::kLeft;
  }
  return temp->RemoveFolder(FileNameOf(folder)) ? CopyRemoval::kRemoved : CopyRemoval::kLeft;
}

}  // namespace qf
