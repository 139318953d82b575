#pragma once
// The machine the explorer runs the installer on: every fake port, the system's folder values, the
// distribution folder (the installer beside its archive), the scenario's own start, and trees that
// are none of the game's (another game of the maker, the user's documents, a folder beside the
// game, the Windows folder, the user's other shortcuts) which no run may change. A Process is one
// start of the program over it, through the CallPoints that strike it.

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "unit/explorer/CallPoints.h"
#include "unit/explorer/ExploredPorts.h"

namespace qf::explorer {

inline const std::string kProgramFiles = "C:\\Program Files";
inline const std::string kTarnwickFolder = kProgramFiles + "\\Tarnwick";
inline const std::string kGameFolder = kTarnwickFolder + "\\Quillfen";
inline const std::string kPrograms = "C:\\users\\ana\\Start Menu\\Programs";
inline const std::string kMenuFolder = kPrograms + "\\Tarnwick\\Quillfen";
inline const std::string kDesktop = "C:\\users\\ana\\Desktop";
inline const std::string kTempFolder = "C:\\users\\ana\\AppData\\Local\\Temp";
inline const std::string kDistFolder = "C:\\dist";
inline const std::string kSetupExe = kDistFolder + "\\quillfen-setup.exe";
inline const std::string kArchive = kDistFolder + "\\quillfen.zip";

// The folders of the user's side: any program of the user may change what they hold.
inline const std::vector<std::string>& UserSideFolders() {
  static const std::vector<std::string> folders = {kTempFolder, kPrograms, kDesktop, kDistFolder};
  return folders;
}

std::string GameArchive();         // the game the scenarios install
std::string OtherArchive();        // another archive, for a build bound to the first
std::string SetupBytes();          // the installer's own file
Sha256Digest GameArchiveDigest();  // as the fake hash gives it

struct Machine : FakePlatform {
  Machine();
  std::string exeFileName = kSetupExe;
  std::string archivePin;  // a bound build's
};

// One start of the program: its ports through `points`, its window, its hold on its own file.
class Process {
 public:
  Process(Machine& machine, CallPoints& points);
  ~Process();
  void Start() { form_->Created(); }
  bool OffersInstall() const { return form_->imgInstalar1.Visible(); }
  bool OffersUninstall() const { return form_->imgDesinstalar1.Visible(); }
  void ClickInstall() { form_->Click(form_->imgInstalar1); }
  void ClickUninstall() { form_->Click(form_->imgDesinstalar1); }
  TForm1& Form() { return *form_; }

 private:
  Machine& machine_;
  CallPoints& points_;
  ExploredFileSystem files_;
  ExploredRegistry registry_;
  ExploredLinks links_;
  std::unique_ptr<HeldFile> ownProgram_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace qf::explorer
