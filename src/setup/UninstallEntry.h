#pragma once
// Settings › Apps: a copy of the installer in the game's folder, and the Uninstall entry that
// points at it, so that the game can be removed the way Windows users remove programs.

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/RegistryApi.h"
#include "setup/RecordKeys.h"
#include "toolkit/TRegistry.h"

namespace qf {

// The root the game key is kept under, with its registry view. The entry lives in the same view
// as the game's record, and the hand-over reads the record from it: this is the one place.
inline constexpr RegKey kGameKeyRoot = keys::kRecordRoot;

// The copy's name in the game's folder; Settings starts it with no archive beside it, so it
// opens offering Uninstall.
inline constexpr const char* kSetupCopyName = "quillfen-setup.exe";

// Copies `from` to `to`, replacing a file there. False when either side fails; a partial copy
// is removed. Copying a file onto itself is no copy and gives true.
bool CopyWholeFile(FileSystem& files, const std::string& from, const std::string& to);

// Writes the Uninstall entry through the accessor: under kGameKeyRoot, opened with creation, as
// the game key is, and closed again. Raises
// "Failed to set data for '<name>'" as the accessor's writes do.
void WriteUninstallEntry(TRegistry& registry, const std::string& installFolder, std::int64_t unpackedBytes,
                         const std::string& dateStamp);

// The last step of a finished install: the copy, then the entry. Without the copy there is no
// entry (it would name a file that is not there); the game still uninstalls from the installer.
void RegisterWithSettings(Platform& platform, TRegistry& registry, const std::string& installFolder,
                          std::int64_t unpackedBytes);

// Deletes the entry with the game key; false when it was not there or cannot be deleted.
bool DeleteUninstallEntry(TRegistry& registry);

}  // namespace qf
