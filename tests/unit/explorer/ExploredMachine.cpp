#include "unit/explorer/ExploredMachine.h"

#include "fakes/RegistryKeys.h"
#include "fakes/SmallGameArchive.h"
#include "fakes/ZipBuilder.h"

namespace qf::explorer {

std::string GameArchive() { return SmallGameArchive(); }

std::string OtherArchive() {
  return ZipBuilder().Add("quillfen.exe", "MZ not the game").Add("leeme.htm", "<html>otra</html>").Bytes();
}

std::string SetupBytes() { return "MZ the installer itself " + std::string(3000, 's'); }

Sha256Digest GameArchiveDigest() { return FakeHashApi::Digest(GameArchive()); }

Machine::Machine() {
  machineEnvironment.Set("ProgramFiles", kProgramFiles);
  environment.Set("APPDATA", "C:\\users\\ana\\Start Menu");
  registry.PutText(kCurrentVersion, "ProgramFilesPath", "%ProgramFiles%", kRegExpandSz);
  registry.PutText(kShellFolders, "Programs", "%APPDATA%\\Programs", kRegExpandSz);
  registry.PutText(kShellFolders, "Desktop", kDesktop);
  registry.PutText("HKLM\\SOFTWARE\\WOW6432Node\\Tarnwick\\Brumal", "Path", kTarnwickFolder + "\\Brumal");
  registry.PutText("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brumal",
                   "DisplayName", "Brumal");
  files.AddFolder(kProgramFiles);
  files.AddFolder(kPrograms);
  files.AddFolder(kDesktop);
  files.AddFolder(kTempFolder);
  files.AddFile(kArchive, GameArchive());
  files.AddFile(kSetupExe, SetupBytes());
  // What is none of the game's: it stays byte for byte.
  files.AddFile(kTarnwickFolder + "\\Brumal\\brumal.exe", "MZ another game of the maker");
  files.AddFile(kTarnwickFolder + "\\Brumal\\datos\\partida.sav", std::string(700, 'b'));
  files.AddFile(kProgramFiles + "\\Quillfen Mods\\mod.txt", "a folder beside the game");
  files.AddFile(kTarnwickFolder + "\\Quillfen.txt", "a file named like the game");
  files.AddFile("C:\\users\\ana\\Documents\\carta.txt", "Querida Marta:");
  files.AddFile("C:\\Windows\\System32\\kernel32.dll", "MZ the system");
  files.AddFile(kPrograms + "\\Tarnwick\\Brumal\\Jugar.lnk", "[ShellLink]\r\nPath=brumal.exe\r\n");
  files.AddFile(kDesktop + "\\Brumal.lnk", "[ShellLink]\r\nPath=brumal.exe\r\n");
  files.AddFile(kTempFolder + "\\otro-programa.tmp", "another program's");
  files.SetCurrentFolder(kDistFolder);
  links.files = &files;
  files.ClearCalls();
}

Process::Process(Machine& machine, CallPoints& points)
    : machine_(machine),
      points_(points),
      files_(machine.files, points),
      registry_(machine.registry, points),
      links_(machine.links, points) {
  // Held from the start, as the program holds its own file; a program that cannot is told nothing
  // of it and makes no copy for Settings.
  ownProgram_ = machine.files.HoldPlainFile(machine.exeFileName);
  // Started from the distribution's folder, as the user starts it; a process that died has no
  // current folder any more.
  machine.files.SetCurrentFolder(kDistFolder);
  platform_ = std::make_unique<Platform>(Platform{
      registry_, files_, machine.environment, machine.machineEnvironment, links_, machine.ui, machine.clock,
      machine.taskbar, machine.log, machine.hashes, machine.random, machine.exeFileName});
  platform_->archivePin = machine.archivePin;
  platform_->ownProgram = ownProgram_.get();
  form_ = std::make_unique<TForm1>(machine.host, *platform_);
  form_->ZipMaster1.Workers = 1;  // the calls in one order, run after run
}

// A process killed reaches nothing more (its points are dead): what its window does on the way out fails.
Process::~Process() {
  form_.reset();
  ownProgram_.reset();
}

}  // namespace qf::explorer
