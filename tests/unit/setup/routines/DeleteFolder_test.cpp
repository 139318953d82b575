/*
 * Pins down DeleteFolder over a FakeFileSystem that holds a small game tree beside a folder that
 * must survive. The tests cover the inputs it refuses before touching anything, and the single
 * message through FakeUi for each file it cannot delete. They check that entries whose names begin
 * with a dot are deleted and that a junction is removed without entering it. They also check that
 * folder removals are still attempted, and listings closed, when showing a message throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeUi.h"
#include "setup/routines/Routines.h"

namespace qf {
namespace {

using Op = FakeFileSystem::Op;
using Paths = std::vector<std::string>;

// The game's tree and a neighbour that must survive whatever happens to the game.
void AddGameTree(FakeFileSystem& files) {
  // Otro\partida.sav sits beside the game folder; every case expects it, and its folders, to
  // remain.
  files.AddFile("C:\\Juegos\\Quillfen\\quillfen.exe", "MZ");
  files.AddFile("C:\\Juegos\\Quillfen\\Datos\\nivel1.dat", "1");
  files.AddFile("C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map", "N");
  files.AddFile("C:\\Juegos\\Quillfen\\Datos\\Mapas\\sur.map", "S");
  files.AddFile("C:\\Juegos\\Quillfen\\Ayuda\\index.html", "<html>");
  files.AddFile("C:\\Juegos\\Otro\\partida.sav", "keep");
}

TEST(DeleteFolder, RefusesEmptyBareDriveAndTrailingBackslashTouchingNothing) {
  // A copy of the game sits on D: and the current folder is D:\Juegos. ClearCalls runs first, so
  // any call at all made by DeleteFolder for these inputs fails the row.
  const char* refused[] = {"", "C:", "C:\\", "D:\\Juegos\\"};
  for (const char* folder : refused) {
    FakeFileSystem files;
    FakeUi ui;
    AddGameTree(files);
    files.AddFile("D:\\Juegos\\Quillfen\\quillfen.exe", "MZ");
    files.SetCurrentFolder("D:\\Juegos");
    files.ClearCalls();
    const Paths before = files.Paths();

    DeleteFolder(files, ui, folder);

    EXPECT_EQ(files.CallTexts(), Paths{}) << '"' << folder << '"';
    EXPECT_EQ(files.Paths(), before) << '"' << folder << '"';
    EXPECT_EQ(ui.messages, Paths{}) << '"' << folder << '"';
  }
}

TEST(DeleteFolder, MissingFolderChangesNothingAndSaysNothing) {
  FakeFileSystem files;
  FakeUi ui;
  AddGameTree(files);
  const Paths before = files.Paths();

  DeleteFolder(files, ui, "C:\\Juegos\\Nada");

  EXPECT_EQ(files.Paths(), before);
  EXPECT_EQ(ui.messages, Paths{});
  // Even for an absent folder, no listing may be left open.
  EXPECT_EQ(files.OpenListings(), 0);
}

// A file that cannot go is named once by its bare name; everything else goes, and the file keeps
// every folder above it.
TEST(DeleteFolder, LeavesWhatItCannotDeleteWithOneMessageEachAndGoesOn) {
  // Folders appear in Paths() with a trailing backslash, files without one.
  struct Case {
    const char* name;
    Paths readOnly;
    Paths messages;
    Paths remaining;  // below C:\Juegos\Quillfen
  };
  const Case cases[] = {
      {"one read-only file deep in the tree",
       {"C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map"},
       {"No puedo borrar el fichero norte.map"},
       {"C:\\Juegos\\Quillfen\\", "C:\\Juegos\\Quillfen\\Datos\\", "C:\\Juegos\\Quillfen\\Datos\\Mapas\\",
        "C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map"}},
      {"two read-only files in one folder",
       {"C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map", "C:\\Juegos\\Quillfen\\Datos\\Mapas\\sur.map"},
       {"No puedo borrar el fichero norte.map", "No puedo borrar el fichero sur.map"},
       {"C:\\Juegos\\Quillfen\\", "C:\\Juegos\\Quillfen\\Datos\\", "C:\\Juegos\\Quillfen\\Datos\\Mapas\\",
        "C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map", "C:\\Juegos\\Quillfen\\Datos\\Mapas\\sur.map"}},
      {"a read-only file at the top",
       {"C:\\Juegos\\Quillfen\\quillfen.exe"},
       {"No puedo borrar el fichero quillfen.exe"},
       {"C:\\Juegos\\Quillfen\\", "C:\\Juegos\\Quillfen\\quillfen.exe"}},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    FakeUi ui;
    AddGameTree(files);
    // Read-only is set together with archive, so the check below tests the read-only bit, not an
    // exact value.
    for (const auto& path : c.readOnly) files.SetAttributes(path, kAttrReadOnly | kAttrArchive);

    DeleteFolder(files, ui, "C:\\Juegos\\Quillfen");

    EXPECT_EQ(ui.messages, c.messages) << c.name;
    // Worked row: with norte.map read-only, sur.map, nivel1.dat and all of Ayuda go. Mapas, Datos
    // and Quillfen stay because each still holds that file.
    Paths expected = {"C:\\", "C:\\Juegos\\", "C:\\Juegos\\Otro\\", "C:\\Juegos\\Otro\\partida.sav"};
    expected.insert(expected.end(), c.remaining.begin(), c.remaining.end());
    EXPECT_EQ(files.Paths(), expected) << c.name << "\n" << files.Dump();
    // Not forced: the read-only files keep their attribute.
    for (const auto& path : c.readOnly) EXPECT_TRUE(files.Attributes(path) & kAttrReadOnly) << c.name;
    EXPECT_EQ(files.OpenListings(), 0) << c.name;
  }
}

// "..x" and ".config" are real entries, not the "." and ".." of a listing, so they are deleted
// like any other.
TEST(DeleteFolder, DeletesFoldersAndFilesWhoseNameBeginsWithADot) {
  FakeFileSystem files;
  FakeUi ui;
  AddGameTree(files);
  files.AddFile("C:\\Juegos\\Quillfen\\.cache\\shaders\\agua.bin", "w");
  files.AddFile("C:\\Juegos\\Quillfen\\.cache\\indice", "i");
  files.AddFolder("C:\\Juegos\\Quillfen\\..x");
  files.AddFile("C:\\Juegos\\Quillfen\\.config", "c");

  DeleteFolder(files, ui, "C:\\Juegos\\Quillfen");

  EXPECT_EQ(ui.messages, Paths{});
  EXPECT_EQ(files.Paths(),
            (Paths{"C:\\", "C:\\Juegos\\", "C:\\Juegos\\Otro\\", "C:\\Juegos\\Otro\\partida.sav"}))
      << files.Dump();
}

// Partidas is marked as a directory reparse point. DeleteFolder must remove the junction itself,
// never a file seen through it; the loop checks that no kRemoveFile path mentions Partidas.
TEST(DeleteFolder, RemovesAJunctionWithoutDeletingWhatItPointsAt) {
  FakeFileSystem files;
  FakeUi ui;
  AddGameTree(files);
  // Seen through the junction: the user's own saves, elsewhere on the disk.
  files.AddFile("C:\\Juegos\\Quillfen\\Partidas\\mia.sav", "mine");
  files.SetAttributes("C:\\Juegos\\Quillfen\\Partidas", kAttrDirectory | kAttrReparsePoint);

  DeleteFolder(files, ui, "C:\\Juegos\\Quillfen");

  for (const auto& path : files.PathsOf(Op::kRemoveFile)) {
    EXPECT_EQ(path.find("Partidas"), std::string::npos) << path;
  }
  EXPECT_FALSE(files.Exists("C:\\Juegos\\Quillfen"));
}

// An error raised while the message is up still leaves the removal of every folder on the way up
// attempted, deepest first, and the listings closed. (Ayuda, listed before Datos, was done by then.)
TEST(DeleteFolder, RemovesEachFolderEvenWhenAnErrorPassesThrough) {
  FakeFileSystem files;
  FakeUi ui;
  AddGameTree(files);
  files.SetAttributes("C:\\Juegos\\Quillfen\\Datos\\Mapas\\norte.map", kAttrReadOnly);
  // The first read-only file met, norte.map, raises from inside the message display.
  ui.onShowMessage = [](const std::string&) { throw std::runtime_error("closed"); };

  EXPECT_THROW(DeleteFolder(files, ui, "C:\\Juegos\\Quillfen"), std::runtime_error);

  // Mapas is still attempted even though norte.map stays in it. The list records attempts in
  // order, not successes.
  EXPECT_EQ(files.PathsOf(Op::kRemoveFolder),
            (Paths{"C:\\Juegos\\Quillfen\\Ayuda", "C:\\Juegos\\Quillfen\\Datos\\Mapas",
                   "C:\\Juegos\\Quillfen\\Datos", "C:\\Juegos\\Quillfen"}));
  EXPECT_EQ(files.OpenListings(), 0);
}

}  // namespace
}  // namespace qf
