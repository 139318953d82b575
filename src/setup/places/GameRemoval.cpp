#include "setup/places/GameRemoval.h"

#include "platform/PathText.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/routines/Routines.h"

namespace qf {

namespace {

bool IsLinkAttributes(std::uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0;
}

}  // namespace

GameRemoval RemoveGameFolder(FileSystem& files, Ui& ui, const std::string& folder, std::string& heldFile,
                             const std::function<std::string()>& nextName) {
  heldFile.clear();
  const std::string game = GameFolderFullPath(files, folder);
  if (game.empty()) return GameRemoval::kNotGameFolder;
  const std::uint32_t attributes = files.Attributes(game);
  if (attributes == kInvalidAttributes) return GameRemoval::kRemoved;
  // A link goes as a link; what it points at is not the game's and is not looked into.
  if (!IsLinkAttributes(attributes)) {
    heldFile = FindFileInUse(files, game);
    if (!heldFile.empty()) return GameRemoval::kInUse;
  }
  const std::string aside = MoveAside(files, game, nextName);
  if (aside.empty()) return GameRemoval::kInUse;
  DeleteStagedFolder(files, ui, aside);
  // What could not go (a read-only file, named) stays where the game was, as it always has.
  if (files.Attributes(aside) != kInvalidAttributes) (void)files.Rename(aside, game);
  return GameRemoval::kRemoved;
}

GameRemoval RemoveGameFolderInPlace(FileSystem& files, Ui& ui, const std::string& folder,
                                    const std::string& ownFile, std::string& heldFile) {
  heldFile.clear();
  const std::string game = GameFolderFullPath(files, folder);
  if (game.empty()) return GameRemoval::kNotGameFolder;
  const std::string own = files.FullPath(ownFile);
  heldFile = FindFileInUse(files, game, own);
  if (!heldFile.empty()) return GameRemoval::kInUse;
  // The current folder would stay in use: the folder above the game's is never removed.
  if (IsAtOrBelow(files.CurrentFolder(), game)) files.SetCurrentFolder(FolderOf(game));
  DeleteFolderKeeping(files, ui, game, own);
  // The running file, then each folder up to the game's, empty by then.
  if (files.Attributes(own) != kInvalidAttributes) files.RemoveAtRestart(own);
  for (std::string at = FolderOf(own); IsAtOrBelow(at, game); at = FolderOf(at)) {
    if (files.Attributes(at) != kInvalidAttributes) files.RemoveAtRestart(at);
    if (SamePath(at, game)) break;
  }
  return GameRemoval::kRemoved;
}

}  // namespace qf
