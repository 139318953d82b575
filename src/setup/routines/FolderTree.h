#pragma once
// Walking a folder tree: depth first, in the order the listing gives, each folder's listing kept
// open while its subfolders are walked. "." and ".." are never visited. A folder link (a junction
// or a symbolic link to a folder) is handed over as a link and never entered: what it points at is
// not the tree's.

#include <functional>
#include <string>

#include "platform/FileSystem.h"

namespace qf {

struct FolderWalk {
  using EntryStep = std::function<void(const std::string& path, const FolderEntry& entry)>;
  EntryStep file;  // a file (a link to a file included); `path` is its folder + "\" + its name
  EntryStep link;  // a folder link
  // A folder that has been walked, its listing closed: each folder below, then the walked folder
  // itself. It runs however the folder's walk ends: when no listing opens, and when an error
  // passes through.
  std::function<void(const std::string& folder)> leave;
};

// Walks the tree at `folder`; a step left empty is skipped.
void WalkFolderTree(FileSystem& files, const std::string& folder, const FolderWalk& walk);

}  // namespace qf
