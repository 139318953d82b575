#pragma once
// The swap's note: a file beside the game's folder, written before the first rename of a swap and
// removed once the swap is over, whose text is the bare name of the one folder moved aside that
// holds the whole earlier game. While it is there, that folder is the earlier installation, and the
// start's recovery puts it back when no game folder is in place; every other folder moved aside is
// a fragment (what an earlier deletion could not remove) or an uninstall's, never put back.

#include <string>

#include "platform/FileSystem.h"
#include "setup/places/GameLayout.h"

namespace qf {

// Writes the note into `parent` (the game folder's), naming `asideName`; false when it could not be
// written whole (what was written is removed).
bool WriteSwapNote(FileSystem& files, const std::string& parent, const std::string& asideName);

// The folder name the note in `parent` gives, when it is one a swap writes (the moved-aside prefix,
// a bare name); empty when there is no note or it names anything else.
std::string ReadSwapNote(FileSystem& files, const std::string& parent);

// Removes the note, when there is one; true when none is left. The folder a note names is deleted
// only once the note is gone, so a folder it names is always whole.
bool RemoveSwapNote(FileSystem& files, const std::string& parent);

}  // namespace qf
