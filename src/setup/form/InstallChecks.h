#pragma once
// What the install looks at before it replaces anything: the archive must be readable and the
// drive must have room for the game, so that a foreseeable failure costs the user nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace qf {

// Bytes held by the files of the folder's tree; 0 when it does not exist. Links and junctions are
// not entered: what lies behind them is not the game's and is not freed by replacing it.
std::uint64_t FolderSize(FileSystem& files, const std::string& folder);

// The message that stops the install, or empty text when the drive has room for `gameBytes`: the
// new game is written beside the installation it replaces, which goes only at the end. A free space
// that cannot be told stops nothing. The needed MB are rounded up and the free MB down, so a refusal
// never reads as if it fitted.
std::string NoSpaceMessage(std::uint64_t gameBytes, std::optional<std::uint64_t> freeBytes);

}  // namespace qf
