// The game's folder replaced as a whole, and what a killed run leaves, put right at the next start.
#include "setup/places/StagedInstall.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;
using Op = FakeFileSystem::Op;

const std::string kTarnwick = "C:\\Program Files\\Tarnwick";
const std::string kInstall = kTarnwick + "\\Quillfen";
const std::string kStaging = kTarnwick + "\\~Quillfen-new-0000000A";
const std::string kAside = kTarnwick + "\\~Quillfen-old-0000000B";

// Names one after another: "00000001", "00000002"...
std::function<std::string()> Counting() {
  auto next = std::make_shared<unsigned>(0);
  return [next] {
    char part[16];
    std::snprintf(part, sizeof part, "%08X", ++*next);
    return std::string(part);
  };
}

// Everything below Tarnwick, one line each, with a file's content: "Quillfen\quillfen.exe=new".
Names Tree(const FakeFileSystem& files) {
  Names tree;
  for (const std::string& path : files.Paths()) {
    if (path.rfind(kTarnwick + "\\", 0) != 0) continue;
    const std::string inside = path.substr(kTarnwick.size() + 1);
    if (inside.empty()) continue;
    const auto content = files.Content(path);
    tree.push_back(content ? inside + "=" + *content : inside);
  }
  return tree;
}

void AddGame(FakeFileSystem& files, const std::string& folder, const std::string& which) {
  files.AddFile(folder + "\\quillfen.exe", which);
  files.AddFile(folder + "\\datos\\nivel1.txt", which);
}

TEST(RecoverInterruptedReplacement, LeavesOneWholeGameForEachStateAKilledRunCanLeave) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> left;
    Names after;
    bool restored;
  };
  const Names oldGame = {"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=old",
                         "Quillfen\\quillfen.exe=old"};
  const Names newGame = {"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=new",
                         "Quillfen\\quillfen.exe=new"};
  const Case cases[] = {
      {"nothing left over", [](FakeFileSystem& f) { AddGame(f, kInstall, "old"); }, oldGame, false},
      {"killed while unpacking over an earlier game",
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "old");
         f.AddFile(kStaging + "\\quillfen.exe", "new");  // half of it
       },
       oldGame, false},
      {"killed while unpacking a first install",
       [](FakeFileSystem& f) { f.AddFile(kStaging + "\\quillfen.exe", "new"); }, Names{}, false},
      {"killed between the renames",
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddGame(f, kStaging, "new");
       },
       oldGame, true},
      {"killed between the renames, staging already gone",
       [](FakeFileSystem& f) { AddGame(f, kAside, "old"); }, oldGame, true},
      {"killed while deleting the earlier game",
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         f.AddFile(kAside + "\\datos\\nivel1.txt", "old");  // what the deletion had not reached
       },
       newGame, false},
      {"a moved-aside and a staging folder beside a whole game",
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         AddGame(f, kAside, "old");
         f.AddFile(kStaging + "\\quillfen.exe", "newer");
       },
       newGame, false},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.AddFolder(kTarnwick);
    c.left(files);
    const Recovery recovery = RecoverInterruptedReplacement(files, kInstall);
    EXPECT_EQ(Tree(files), c.after) << c.name << "\n" << files.Dump();
    EXPECT_EQ(recovery.restored, c.restored) << c.name;
    EXPECT_EQ(recovery.left, 0) << c.name;
  }
}

TEST(RecoverInterruptedReplacement, TouchesNothingButItsOwnLeftovers) {
  struct Case {
    const char* name;
    std::string installFolder;  // as the record gives it
    std::function<void(FakeFileSystem&)> arrange;
  };
  const Case cases[] = {
      {"names like ours that are not ours", kInstall,
       [](FakeFileSystem& f) {
         f.AddFile(kTarnwick + "\\~Quillfen-new-notes.txt", "a file, not a folder");
         f.AddFile(kTarnwick + "\\~Quillfen-mods\\mod.dat", "the user's");
         f.AddFile(kTarnwick + "\\Quillfen2\\x", "another game");
       }},
      {"a record that names no game folder", "C:\\Juegos\\Otro",
       [](FakeFileSystem& f) { f.AddFile("C:\\Juegos\\~Quillfen-new-1\\x", "not beside a game folder"); }},
      {"a relative record", "Tarnwick\\Quillfen",
       [](FakeFileSystem& f) { f.AddFile(kStaging + "\\x", "a relative path is no game folder"); }},
      {"no record", "", [](FakeFileSystem& f) { f.AddFile(kStaging + "\\x", "no folder to look beside"); }},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.SetCurrentFolder("C:\\");
    AddGame(files, kInstall, "old");
    c.arrange(files);
    const auto before = files.Paths();
    RecoverInterruptedReplacement(files, c.installFolder);
    EXPECT_EQ(files.Paths(), before) << c.name;
  }
}

TEST(RecoverInterruptedReplacement, WhatCannotGoNowIsLeftForTheNextStart) {
  FakeFileSystem files;
  AddGame(files, kInstall, "new");
  files.AddFile(kAside + "\\leeme.txt", "old", kAttrReadOnly);
  const Recovery recovery = RecoverInterruptedReplacement(files, kInstall);
  EXPECT_EQ(recovery.left, 1);
  EXPECT_TRUE(files.Exists(kAside + "\\leeme.txt"));
  EXPECT_EQ(files.Content(kInstall + "\\quillfen.exe"), "new");
}

TEST(SwapIn, PutsTheNewGameInPlaceOrLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    bool earlier;  // an earlier installation is there
    std::function<void(FakeFileSystem&)> arrange;
    SwapOutcome outcome;
    Names after;  // before the earlier game, moved aside, is deleted; empty: not compared
  };
  const Names untouched = {"Quillfen\\",
                           "Quillfen\\datos\\",
                           "Quillfen\\datos\\nivel1.txt=old",
                           "Quillfen\\quillfen.exe=old",
                           "~Quillfen-new-0000000A\\",
                           "~Quillfen-new-0000000A\\datos\\",
                           "~Quillfen-new-0000000A\\datos\\nivel1.txt=new",
                           "~Quillfen-new-0000000A\\quillfen.exe=new"};
  const Names swapped = {"Quillfen\\",
                         "Quillfen\\datos\\",
                         "Quillfen\\datos\\nivel1.txt=new",
                         "Quillfen\\quillfen.exe=new",
                         "~Quillfen-old-00000001\\",
                         "~Quillfen-old-00000001\\datos\\",
                         "~Quillfen-old-00000001\\datos\\nivel1.txt=old",
                         "~Quillfen-old-00000001\\quillfen.exe=old"};
  const Case cases[] = {
      {"a first install", false, [](FakeFileSystem&) {}, SwapOutcome::kSwapped, {}},
      {"over an earlier installation", true, [](FakeFileSystem&) {}, SwapOutcome::kSwapped, swapped},
      {"a taken name for the earlier one takes the next",
       true,
       [](FakeFileSystem& f) { f.AddFolder(kTarnwick + "\\~Quillfen-old-00000001"); },
       SwapOutcome::kSwapped,
       {}},
      {"a file of the earlier game held by another program", true,
       [](FakeFileSystem& f) { f.Hold(kInstall + "\\datos\\nivel1.txt"); }, SwapOutcome::kInUse, untouched},
      {"the earlier folder refused a rename (a program runs from it)", true,
       [](FakeFileSystem& f) { f.Refuse(Op::kRename, kInstall); }, SwapOutcome::kInUse, untouched},
      {"the new folder refused a rename (a scanner reads it)", true,
       [](FakeFileSystem& f) { f.Refuse(Op::kRename, kStaging); }, SwapOutcome::kInUse, untouched},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.AddFolder(kTarnwick);
    if (c.earlier) AddGame(files, kInstall, "old");
    AddGame(files, kStaging, "new");
    c.arrange(files);
    const bool first = !c.earlier;
    std::string aside;
    EXPECT_EQ(SwapIn(files, kStaging, kInstall, aside, Counting()), c.outcome) << c.name;
    if (!c.after.empty()) EXPECT_EQ(Tree(files), c.after) << c.name;
    if (c.outcome == SwapOutcome::kSwapped) {
      EXPECT_EQ(files.Content(kInstall + "\\quillfen.exe"), "new") << c.name;
      EXPECT_FALSE(files.Exists(kStaging)) << c.name;
      EXPECT_EQ(aside.empty(), first) << c.name;
      if (!first) EXPECT_EQ(files.Content(aside + "\\quillfen.exe"), "old") << c.name;
    } else {
      EXPECT_EQ(aside, "") << c.name;
    }
  }
}

TEST(SwapIn, AnEarlierFolderThatIsALinkMovesAsALink) {
  FakeFileSystem files;
  files.AddFolder(kInstall, kAttrDirectory | kAttrReparsePoint);
  files.AddFile(kStaging + "\\quillfen.exe", "new");
  std::string aside;
  EXPECT_EQ(SwapIn(files, kStaging, kInstall, aside, Counting()), SwapOutcome::kSwapped);
  EXPECT_EQ(files.PathsOf(Op::kInUse), Names{});  // nothing behind the link was looked at
  FakeUi ui;
  DeleteStagedFolder(files, ui, aside);
  EXPECT_FALSE(files.Exists(aside));
  EXPECT_EQ(files.PathsOf(Op::kRemoveFolder), Names{aside});
}

TEST(FindFileInUse, NamesTheFirstHeldFileOfTheTreeAndEntersNoLink) {
  FakeFileSystem files;
  AddGame(files, kInstall, "old");
  files.AddFolder(kInstall + "\\enlace", kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(FindFileInUse(files, kInstall), "");
  files.Hold(kInstall + "\\datos\\nivel1.txt");
  EXPECT_EQ(FindFileInUse(files, kInstall), kInstall + "\\datos\\nivel1.txt");
  EXPECT_EQ(GameFileInUse(files, kInstall), kInstall + "\\datos\\nivel1.txt");
  // A record that names no game folder is not looked into.
  files.AddFile("C:\\Juegos\\abierto.txt", "");
  files.Hold("C:\\Juegos\\abierto.txt");
  EXPECT_EQ(GameFileInUse(files, "C:\\Juegos"), "");
}

TEST(DeleteStagedFolder, DeletesOnlyStagedFolders) {
  struct Case {
    std::string folder;
    bool deleted;
  };
  const Case cases[] = {
      {kStaging, true},
      {kAside, true},
      {kTarnwick + "\\~QUILLFEN-NEW-1", true},
      {kInstall, false},
      {kTarnwick + "\\~Quillfen-mods", false},
      {"C:\\Juegos\\~Quillfen-new-1", false},
      {"C:\\~Quillfen-new-1", false},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.AddFile(c.folder + "\\x.txt", "x");
    FakeUi ui;
    DeleteStagedFolder(files, ui, c.folder);
    EXPECT_EQ(!files.Exists(c.folder), c.deleted) << c.folder;
  }
}

TEST(MakeStagingFolder, MakesANewFolderBesideTheGameAndNeverUsesOneThatIsThere) {
  FakeFileSystem files;
  files.AddFolder(kTarnwick);
  files.AddFile(kTarnwick + "\\~Quillfen-new-00000001\\trampa.dll", "prepared");
  EXPECT_EQ(MakeStagingFolder(files, kInstall, Counting()), kTarnwick + "\\~Quillfen-new-00000002");
  EXPECT_EQ(MakeStagingFolder(files, kInstall, [] { return std::string("00000001"); }), "");
  EXPECT_EQ(files.Content(kTarnwick + "\\~Quillfen-new-00000001\\trampa.dll"), "prepared");
}

}  // namespace
}  // namespace qf
