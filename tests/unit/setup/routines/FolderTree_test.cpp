// The folder walk that the deletion and the size check share: what it hands over, in what order.
#include "setup/routines/FolderTree.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/FakeFileSystem.h"

namespace qf {
namespace {

using Steps = std::vector<std::string>;

// Each callback becomes one text step, so the order of the whole walk compares as a single list. A
// file step carries the entry's size.
FolderWalk Recording(Steps& steps) {
  FolderWalk walk;
  walk.file = [&steps](const std::string& path, const FolderEntry& entry) {
    steps.push_back("file " + path + " " + std::to_string(entry.size));
  };
  walk.link = [&steps](const std::string& path, const FolderEntry&) { steps.push_back("link " + path); };
  walk.leave = [&steps](const std::string& folder) { steps.push_back("leave " + folder); };
  return walk;
}

// The walk visits names in order (".oculto", "a.txt", "b", "enlace") and goes depth first. The
// junction is handed to link and not entered, so ajeno.txt never appears. An empty folder gets
// only its leave, and each folder is left after all its entries.
TEST(FolderTree, WalksDepthFirstHandsOverLinksUnenteredAndLeavesEachFolderAfterItsEntries) {
  FakeFileSystem files;
  files.AddFile("C:\\J\\a.txt", "aa");
  files.AddFile("C:\\J\\b\\c.txt", "ccc");
  files.AddFolder("C:\\J\\b\\vacia");
  files.AddFile("C:\\J\\enlace\\ajeno.txt", "no");  // what the junction shows
  files.SetAttributes("C:\\J\\enlace", kAttrDirectory | kAttrReparsePoint);
  files.AddFile("C:\\J\\.oculto", "h");
  Steps steps;
  WalkFolderTree(files, "C:\\J", Recording(steps));
  EXPECT_EQ(steps, (Steps{"file C:\\J\\.oculto 1", "file C:\\J\\a.txt 2", "file C:\\J\\b\\c.txt 3",
                          "leave C:\\J\\b\\vacia", "leave C:\\J\\b", "link C:\\J\\enlace", "leave C:\\J"}));
}

TEST(FolderTree, LeavesTheFolderWhenThereIsNoListingAndWhenAnErrorPassesThrough) {
  FakeFileSystem files;
  Steps steps;
  // A folder that cannot be listed still gets exactly one leave.
  WalkFolderTree(files, "C:\\no\\hay", Recording(steps));
  EXPECT_EQ(steps, (Steps{"leave C:\\no\\hay"}));

  files.AddFile("C:\\J\\b\\c.txt", "ccc");
  steps.clear();
  FolderWalk walk = Recording(steps);
  // c.txt is the first file met, so the throw comes before any step is recorded. Both folders it
  // was inside are still left, innermost first, as the error passes out.
  walk.file = [](const std::string&, const FolderEntry&) { throw std::runtime_error("sin memoria"); };
  EXPECT_THROW(WalkFolderTree(files, "C:\\J", walk), std::runtime_error);
  EXPECT_EQ(steps, (Steps{"leave C:\\J\\b", "leave C:\\J"}));
}

}  // namespace
}  // namespace qf
