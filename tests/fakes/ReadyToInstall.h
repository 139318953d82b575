#pragma once
// A machine ready for an install over the fakes: the system's folder values, the installer
// beside its archive. The archive unpacks two files of 5000 and 2049 bytes (7 KB together). The
// window is put together as the program does it: every box goes through the reporting UI.

#include <string>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"
#include "fakes/ZipBuilder.h"
#include "setup/start/ReportingUi.h"

namespace qf {

struct ReadyToInstall : FakePlatform {
  static constexpr const char* kGameFolder = "C:\\Juegos\\Tarnwick\\Quillfen";
  static constexpr const char* kMenuFolder = "C:\\menu\\Tarnwick\\Quillfen";
  static constexpr const char* kSetupExe = "C:\\dist\\quillfen-setup.exe";
  static constexpr const char* kArchive = "C:\\dist\\quillfen.zip";
  // More than one chunk of a copy.
  static std::string SetupBytes() { return "MZ the installer itself " + std::string(300000, 's'); }

  ReadyToInstall() {
    registry.PutText(kCurrentVersion, "ProgramFilesPath", "C:\\Juegos");
    registry.PutText(kShellFolders, "Programs", "C:\\menu");
    registry.PutText(kShellFolders, "Desktop", "C:\\escritorio");
    files.AddFolder("C:\\Juegos");
    files.AddFolder("C:\\menu");
    files.AddFolder("C:\\escritorio");
    files.AddFile(kSetupExe, SetupBytes());
    files.AddFile(kArchive, ZipBuilder()
                                .Add("quillfen.exe", std::string(5000, 'q'), true)
                                .Add("leeme.htm", std::string(2049, 'l'))
                                .Bytes());
    links.files = &files;
  }

  void Install() {
    form.Created();
    form.Click(form.imgInstalar1);
  }

  ReportingUi reportingUi{ui, log, taskbar};
  Platform reported{registry, files, environment, links,  reportingUi, clock,
                    taskbar,  log,   hashes,      random, kSetupExe};
  TForm1 form{host, reported};
};

}  // namespace qf
