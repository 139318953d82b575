#pragma once
// Settings › Apps: a copy of the installer in the game's folder, and the entry of the installation
// record that points at it, so that the game can be removed the way Windows users remove programs.

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "setup/record/InstallationRecord.h"
#include "toolkit/TRegistry.h"

namespace qf {

// The copy's name in the game's folder; Settings starts it with no archive beside it, so it
// opens offering Uninstall.
inline constexpr const char* kSetupCopyName = "quillfen-setup.exe";

// Copies `from` to `to`, replacing a file there. False when either side fails; a partial copy
// is removed. Copying a file onto itself is no copy and gives true.
bool CopyWholeFile(FileSystem& files, const std::string& from, const std::string& to);

// The last step of a finished install: the copy, then the record's entry naming it. Without the
// copy there is no entry (it would name a file that is not there); the game still uninstalls from
// the installer. A refused write of the entry raises, as the record's writes do.
void RegisterWithSettings(Platform& platform, InstallationRecord& record, const std::string& installFolder,
                          std::int64_t unpackedBytes);

// Deletes the entry alone; false when it was not there or cannot be deleted.
bool DeleteUninstallEntry(TRegistry& registry);

}  // namespace qf
