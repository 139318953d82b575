#pragma once
// The Win32 file objects behind the file-system port, for the adapter's own files: the calls of
// Win32UserFolders.cpp hand out the same readers and writers as Win32FileSystem.cpp.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/FileSystem.h"
#include "win32/ScopedHandle.h"

namespace qf {

std::unique_ptr<InputFile> MakeWin32InputFile(ScopedFileHandle file, std::uint64_t size);
// Its Id() asks the handle, which needs FILE_READ_ATTRIBUTES among its rights.
std::unique_ptr<OutputFile> MakeWin32OutputFile(ScopedFileHandle file);

// The handle's file as GetFileInformationByHandle tells it; nothing when the system will not say.
std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(HANDLE file);
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& information);
// No reparse point, and a file has one name only.
bool IsPlainInformation(const BY_HANDLE_FILE_INFORMATION& information);

}  // namespace qf
