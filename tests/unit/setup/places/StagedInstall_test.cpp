// The game's folder replaced as a whole, and what a killed run leaves, put right at the next start.
#include "setup/places/StagedInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"
#include "platform/PathText.h"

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

const std::string kNote = kTarnwick + "\\~Quillfen-swap";
const std::string kAsideB = kTarnwick + "\\~Quillfen-old-0000000C";
const std::string kAsideC = kTarnwick + "\\~Quillfen-old-0000000D";

// The note a swap writes before its first rename, naming the folder that holds the earlier game.
void AddNote(FakeFileSystem& files, const std::string& aside) { files.AddFile(kNote, FileNameOf(aside)); }

// What a deletion of an earlier game leaves when it stops early: a file it could not reach or remove.
void AddFragment(FakeFileSystem& files, const std::string& folder) {
  files.AddFile(folder + "\\datos\\nivel1.txt", "fragment");
}

TEST(RecoverInterruptedReplacement, LeavesTheOneWholeGameForEveryStateARunCanLeave) {
  struct Case {
    const char* name;
    bool recorded;  // the game key is there
    std::function<void(FakeFileSystem&)> left;
    Names after;
    bool restored;
    int kept;
  };
  const Names oldGame = {"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=old",
                         "Quillfen\\quillfen.exe=old"};
  const Names newGame = {"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=new",
                         "Quillfen\\quillfen.exe=new"};
  const auto aside = [](const std::string& folder) {
    const std::string name = FileNameOf(folder);
    return Names{name + "\\", name + "\\datos\\", name + "\\datos\\nivel1.txt=fragment"};
  };
  const auto plus = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  };
  const Case cases[] = {
      {"nothing left over", true, [](FakeFileSystem& f) { AddGame(f, kInstall, "old"); }, oldGame, false, 0},
      {"killed while unpacking over an earlier game", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "old");
         f.AddFile(kStaging + "\\quillfen.exe", "new");  // half of it
       },
       oldGame, false, 0},
      {"killed while unpacking a first install", true,
       [](FakeFileSystem& f) { f.AddFile(kStaging + "\\quillfen.exe", "new"); }, Names{}, false, 0},
      {"killed after the note, before the first rename", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "old");
         AddGame(f, kStaging, "new");
         AddNote(f, kAside);
       },
       oldGame, false, 0},
      {"killed between the renames", true,
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddGame(f, kStaging, "new");
         AddNote(f, kAside);
       },
       oldGame, true, 0},
      {"killed between the renames, staging already gone", true,
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddNote(f, kAside);
       },
       oldGame, true, 0},
      {"killed after the second rename", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         AddGame(f, kAside, "old");
         AddNote(f, kAside);
       },
       newGame, false, 0},
      {"killed while deleting the earlier game", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         AddFragment(f, kAside);
       },
       newGame, false, 0},
      {"a moved-aside and a staging folder beside a whole game", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         AddGame(f, kAside, "old");
         f.AddFile(kStaging + "\\quillfen.exe", "newer");
       },
       newGame, false, 0},
      // The whole earlier game and fragments of older ones, in either name order.
      {"two moved aside, the whole one first", true,
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddFragment(f, kAsideB);
         AddGame(f, kStaging, "new");
         AddNote(f, kAside);
       },
       oldGame, true, 0},
      {"two moved aside, the whole one last", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         AddGame(f, kAsideB, "old");
         AddNote(f, kAsideB);
       },
       oldGame, true, 0},
      {"three moved aside, the whole one first", true,
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddFragment(f, kAsideB);
         AddFragment(f, kAsideC);
         AddNote(f, kAside);
       },
       oldGame, true, 0},
      {"three moved aside, the whole one in the middle", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         AddGame(f, kAsideB, "old");
         AddFragment(f, kAsideC);
         AddNote(f, kAsideB);
       },
       oldGame, true, 0},
      {"three moved aside, the whole one last", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         AddFragment(f, kAsideB);
         AddGame(f, kAsideC, "old");
         AddNote(f, kAsideC);
       },
       oldGame, true, 0},
      {"three moved aside beside a whole game", true,
       [](FakeFileSystem& f) {
         AddGame(f, kInstall, "new");
         AddFragment(f, kAside);
         AddGame(f, kAsideB, "old");
         AddFragment(f, kAsideC);
         AddNote(f, kAsideB);
       },
       newGame, false, 0},
      // No folder known to hold the whole game, and none in place: nothing moved aside goes.
      {"moved aside with no note and no game folder", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         AddFragment(f, kAsideB);
         f.AddFile(kStaging + "\\quillfen.exe", "new");
       },
       plus(aside(kAside), aside(kAsideB)), false, 2},
      {"a note naming a folder that is not there", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         AddNote(f, kAsideB);
       },
       aside(kAside), false, 1},
      {"a note naming something else than a folder moved aside", true,
       [](FakeFileSystem& f) {
         AddFragment(f, kAside);
         f.AddFile(kNote, "..\\Quillfen");
       },
       aside(kAside), false, 1},
      // After an uninstall: nothing is put back, whatever is there.
      {"after an uninstall, a whole earlier game and its note", false,
       [](FakeFileSystem& f) {
         AddGame(f, kAside, "old");
         AddNote(f, kAside);
         AddFragment(f, kAsideB);
       },
       Names{}, false, 0},
      {"after an uninstall, a fragment", false, [](FakeFileSystem& f) { AddFragment(f, kAside); }, Names{},
       false, 0},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.AddFolder(kTarnwick);
    c.left(files);
    const Recovery recovery = RecoverInterruptedReplacement(files, kInstall, c.recorded);
    EXPECT_EQ(Tree(files), c.after) << c.name << "\n" << files.Dump();
    EXPECT_EQ(recovery.restored, c.restored) << c.name;
    EXPECT_EQ(recovery.kept, c.kept) << c.name;
    EXPECT_FALSE(recovery.waiting) << c.name;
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
    RecoverInterruptedReplacement(files, c.installFolder, true);
    EXPECT_EQ(files.Paths(), before) << c.name;
  }
}

TEST(RecoverInterruptedReplacement, WhatCannotGoNowIsLeftForTheNextStart) {
  FakeFileSystem files;
  AddGame(files, kInstall, "new");
  files.AddFile(kAside + "\\leeme.txt", "old", kAttrReadOnly);
  const Recovery recovery = RecoverInterruptedReplacement(files, kInstall, true);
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

TEST(RecoverInterruptedReplacement, ARefusedRenameChangesNothingAndTheNextStartPutsTheGameBack) {
  FakeFileSystem files;
  AddFragment(files, kAside);
  AddGame(files, kAsideB, "old");
  AddGame(files, kStaging, "new");
  AddNote(files, kAsideB);
  files.Refuse(Op::kRename, kAsideB);  // a scanner holds one of its files at start-up
  const auto before = files.Paths();
  const Recovery refused = RecoverInterruptedReplacement(files, kInstall, true);
  EXPECT_TRUE(refused.waiting);
  EXPECT_FALSE(refused.restored);
  EXPECT_EQ(files.Paths(), before) << files.Dump();
  EXPECT_EQ(files.PathsOf(Op::kRemoveFile), Names{});
  EXPECT_EQ(files.PathsOf(Op::kRemoveFolder), Names{});

  files.Allow(Op::kRename, kAsideB);
  const Recovery next = RecoverInterruptedReplacement(files, kInstall, true);
  EXPECT_TRUE(next.restored);
  EXPECT_EQ(Tree(files), (Names{"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=old",
                                "Quillfen\\quillfen.exe=old"}))
      << files.Dump();
}

TEST(RecoverInterruptedReplacement, ANoteThatCannotGoKeepsTheFolderItNamesWhole) {
  FakeFileSystem files;
  AddGame(files, kInstall, "new");
  AddGame(files, kAside, "old");
  AddFragment(files, kAsideB);
  AddNote(files, kAside);
  files.Refuse(Op::kRemoveFile, kNote);
  const Recovery recovery = RecoverInterruptedReplacement(files, kInstall, true);
  EXPECT_EQ(recovery.left, 1);
  EXPECT_EQ(recovery.removed, 1);
  EXPECT_EQ(files.Content(kAside + "\\quillfen.exe"), "old");  // not a file of it deleted
  EXPECT_EQ(files.Content(kAside + "\\datos\\nivel1.txt"), "old");
  EXPECT_FALSE(files.Exists(kAsideB));
}

TEST(SwapIn, ARenameRefusedAtAnyStepLeavesTheEarlierGameWhereItIsOrWhereTheNextStartFindsIt) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> refuse;
    SwapOutcome outcome;
    bool earlierInPlace;  // right after the call; else the next start puts it back
  };
  const Case cases[] = {
      {"the note cannot be written", [](FakeFileSystem& f) { f.Refuse(Op::kCreateForWrite, kNote); },
       SwapOutcome::kInUse, true},
      {"the earlier folder refused its rename", [](FakeFileSystem& f) { f.Refuse(Op::kRename, kInstall); },
       SwapOutcome::kInUse, true},
      {"the new folder refused its rename", [](FakeFileSystem& f) { f.Refuse(Op::kRename, kStaging); },
       SwapOutcome::kInUse, true},
      {"the new folder and then the earlier one refused",
       [](FakeFileSystem& f) {
         f.Refuse(Op::kRename, kStaging);
         f.Refuse(Op::kRename, kTarnwick + "\\~Quillfen-old-00000001");
       },
       SwapOutcome::kInUse, false},
      {"the note refused its removal after the swap",
       [](FakeFileSystem& f) { f.Refuse(Op::kRemoveFile, kNote); }, SwapOutcome::kSwapped, false},
  };
  const Names oldGame = {"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=old",
                         "Quillfen\\quillfen.exe=old"};
  for (const auto& c : cases) {
    FakeFileSystem files;
    AddGame(files, kInstall, "old");
    AddGame(files, kStaging, "new");
    c.refuse(files);
    std::string aside;
    EXPECT_EQ(SwapIn(files, kStaging, kInstall, aside, Counting()), c.outcome) << c.name;
    EXPECT_EQ(aside, "") << c.name;  // nothing for the caller to delete: the earlier game is kept
    if (c.earlierInPlace) {
      EXPECT_EQ(files.Content(kInstall + "\\quillfen.exe"), "old") << c.name;
      EXPECT_FALSE(files.Exists(kNote)) << c.name;
    } else if (c.outcome == SwapOutcome::kInUse) {
      // The caller then deletes its staging folder; the next start finds the earlier game by the note.
      FakeUi ui;
      DeleteStagedFolder(files, ui, kStaging);
      for (Op op : {Op::kRename, Op::kRemoveFile}) files.Allow(op, kTarnwick + "\\~Quillfen-old-00000001");
      EXPECT_TRUE(RecoverInterruptedReplacement(files, kInstall, true).restored) << c.name;
      EXPECT_EQ(Tree(files), oldGame) << c.name << "\n" << files.Dump();
    } else {
      // The new game is in place; the earlier one stays whole beside it until the note can go.
      EXPECT_EQ(files.Content(kInstall + "\\quillfen.exe"), "new") << c.name;
      EXPECT_EQ(files.Content(kTarnwick + "\\~Quillfen-old-00000001\\quillfen.exe"), "old") << c.name;
      files.Allow(Op::kRemoveFile, kNote);
      RecoverInterruptedReplacement(files, kInstall, true);
      EXPECT_EQ(Tree(files), (Names{"Quillfen\\", "Quillfen\\datos\\", "Quillfen\\datos\\nivel1.txt=new",
                                    "Quillfen\\quillfen.exe=new"}))
          << c.name;
    }
  }
}

TEST(SwapIn, TheNoteAndTheNewGameAreOnTheDiskBeforeTheFirstRenameAndTheNoteGoesFirst) {
  for (const bool earlier : {true, false}) {
    FakeFileSystem files;
    files.AddFolder(kTarnwick);
    if (earlier) AddGame(files, kInstall, "old");
    AddGame(files, kStaging, "new");
    files.ClearCalls();
    std::string aside;
    ASSERT_EQ(SwapIn(files, kStaging, kInstall, aside, Counting()), SwapOutcome::kSwapped);
    Names changes;
    for (const auto& call : files.Calls()) {
      if (call.op == Op::kCreateForWrite || call.op == Op::kCloseFile || call.op == Op::kFlushVolume ||
          call.op == Op::kRename || call.op == Op::kRemoveFile)
        changes.push_back(call.Text());
    }
    const Names expected =
        earlier ? Names{"CreateForWrite " + kNote, "CloseFile " + kNote, "FlushVolume " + kTarnwick,
                        "Rename " + kInstall,      "Rename " + kStaging, "RemoveFile " + kNote}
                : Names{"FlushVolume " + kTarnwick, "Rename " + kStaging};
    EXPECT_EQ(changes, expected) << earlier;
    if (earlier) EXPECT_EQ(aside, kTarnwick + "\\~Quillfen-old-00000001");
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
