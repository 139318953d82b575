#pragma once
// The installer's one window: its elements, its looks, and the handlers of its events.
//
// Where each part lives (all in setup/form/):
//   TForm1.cpp              the elements and their handlers wired up; imgSalir1Click (Exit);
//                           the window operations (ShowInstalledLook ... EnterUninstallBusyLook)
//   FormCreate.cpp          FormCreate: the installed-or-not check at start, asking the record
//   InstallSequence.cpp     imgInstalar1Click: the install sequence, PrepareInstall (its steps that
//                           replace nothing, beside the gauge's reveal), and its steps
//                           StageGameFolder, UnpackGame, SwapInGame and MakeShortcuts
//   InstallChecks.cpp       LookBeforeReplacing and TellWhyNotReady: the archive and the room on the
//                           drive, before the install replaces anything
//   ArchiveVerdict.cpp      the archive's check against its pin (ArchivePin.h), on a thread of its own
//                           beside the extraction (ArchiveCheckBeside.h), and its verdict
//   UninstallSequence.cpp   imgDesinstalar1Click: the uninstall sequence, and its steps
//                           DeleteRecordedFolders and DeleteDesktopShortcut
//   ExtractionEvents.cpp    ZipMaster1Progress and ZipMaster1Message: the gauge and the messages
//                           while unpacking (the gauge's arithmetic is in ProgressPosition.cpp)
// What the sequences ask of others:
//   setup/places/   StagedInstall.h (the staged replacement and the start's recovery of a killed
//                   run, with the swap's note of SwapNote.h), GameRemoval.h (the uninstall's removal
//                   of the game's folder), GameFolderGuard.h (the only folder trees removed),
//                   GameShortcuts.h (the table of shortcuts), UserFolderPath.h (the menu's folders
//                   below the user's own)
//   setup/record/   InstallationRecord.h (every read and write of the record), UninstallEntry.h (the
//                   installer's copy and its Settings › Apps entry), SystemFolders.h (the system's folders)
//   setup/routines/ the plain routines and the folder walk;  setup/texts/ what the user and the log read
// The ports' Win32 side (src/win32/): files/ the file system, guard/ what keeps another program of
// the user from steering the elevated run, stores/ the registry, environment, clock, random source,
// hash and log file, shell/ the shortcuts and the taskbar, window/ the window itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "setup/form/ArchiveCheckBeside.h"
#include "setup/form/InstallPreparation.h"
#include "toolkit/Controls.h"
#include "toolkit/TForm.h"
#include "toolkit/TZipMaster.h"

namespace qf {

class InstallationRecord;
class TRegistry;

class TForm1 : public TForm {
 public:
  static constexpr int kClientWidth = 638;
  static constexpr int kClientHeight = 342;

  TForm1(FormHost& host, Platform& platform);

  // The window-created event: runs once all elements exist, before the window is first shown.
  void Created() {
    RunGuarded([this] { FormCreate(); });
  }

  // Stacking order, bottom first. (Declared in this order so that they register in it.)
  TCoolForm CoolForm1;
  TImage imgInstalar1;
  TImage imgDesinstalar1;
  TImage imgSalir1;
  TGauge ProgressBar1;
  TImage imgInstalar2;
  TImage imgSalir2;
  TLabel info;
  TLabel Label1;
  TImage imgDesinstalar2;
  TZipMaster ZipMaster1;

  // Event handlers.
  void FormCreate();
  void imgSalir1Click(TControl& sender);
  void imgInstalar1Click(TControl& sender);
  void imgDesinstalar1Click(TControl& sender);
  void ZipMaster1Progress(TZipMaster& sender, ProgressType type, const std::string& filename,
                          std::int64_t fileSize);
  void ZipMaster1Message(TZipMaster& sender, std::int32_t errCode, const std::string& message);

  // Window operations.
  void ShowInstalledLook();
  void ShowNotInstalledLook();
  void EnterInstallBusyLook();
  void RevealGauge();
  void ShowInfoLabel();
  void SetInfoText(const std::string& text);
  void ShowStageLabel(const std::string& text);
  void SetStageText(const std::string& text);
  void LeaveInstallBusyLook();
  // After an extraction that did not complete: back to Install and Exit.
  void LeaveInstallBusyLookUnfinished();
  void EnterUninstallBusyLook();
  // After an uninstall that deleted nothing (a file of the game in use): back to Uninstall and Exit.
  void LeaveUninstallBusyLookUnfinished();

 private:
  friend struct TForm1Inspector;  // the tests read the running totals

  void SetTextAndRepaint(TLabel& label, const std::string& text);
  void ShowGaugeOnTaskbar();

  // The running totals of the extraction's progress reports; ZipMaster1Progress keeps them, the
  // install's log and its Settings entry read them.
  std::int64_t TotalBytes = 0;
  std::int64_t DoneBytes = 0;
  int FilesDone = 0;  // entries begun in this extraction, for the log

  // The install's steps that replace nothing (InstallPreparation.h), beside the window's thread
  // while the gauge opens: the system's folders, the recovery of a killed run, the checks, the
  // record's mark, the staging folder and the extraction's start. They show nothing.
  void PrepareInstall(TRegistry& registry, InstallationRecord& record, const std::string& archive,
                      InstallPreparation& prepared);
  // Before the install replaces anything (InstallChecks.cpp): the archive reads, the staging
  // folder's parent is the administrators' own, and the drive has room for the game. Tells nothing:
  // where it stops, and what to tell, goes into `prepared`.
  InstallPreparation::Stop LookBeforeReplacing(const std::string& installFolder,
                                               InstallPreparation& prepared);
  // The component's look at the archive (ZipMaster1.CheckArchive), with what it would tell kept.
  bool CheckArchiveQuietly(std::vector<InstallPreparation::Told>& told);
  // On the window's thread, once the gauge is open: tells why the install stopped where
  // `prepared` says, as the step would have told it. While the archive's check runs, what the
  // component would tell waits for the verdict, so that an archive that is not the distribution's
  // is told as such whatever else is wrong with it.
  void TellWhyNotReady(const InstallPreparation& prepared);

  // The archive's check (ArchiveVerdict.cpp). StartArchiveCheck gives the archive to the component
  // once (ZipMaster1.HoldArchive), which holds it open, writers denied, until the install lets it
  // go (ZipMaster1.ReleaseArchive), and, in a build bound to its archive,
  // starts hashing the whole of it on a thread of its own (ArchiveCheckBeside.h), which keeps the
  // file open until it is over. ArchiveRefused waits for the verdict (the window's messages run
  // meanwhile) and logs it once: true when the archive is not the distribution's own or cannot be
  // checked; false without a pin or a held archive (a missing one is told by the component).
  // TellArchiveRefused shows that refusal's message, once. EndArchiveCheck stops a check no longer
  // needed. LogArchiveBinding says in the log when this build checks no archive.
  void StartArchiveCheck(const std::string& archive);
  bool ArchiveRefused();
  void TellArchiveRefused();
  void EndArchiveCheck();
  void LogArchiveBinding();
  // The install's steps. Makes a new staging folder beside the installation folder; empty text,
  // with `failure` the message to tell, when none can be made.
  std::string StageGameFolder(const std::string& installFolder, std::string& failure);
  // Unpacks the archive into `folder`, where PrepareInstall began it; true when the whole game is
  // there. What went wrong has been told.
  bool UnpackGame(const std::string& folder, const InstallPreparation& prepared);
  // Puts the unpacked game in place of the earlier installation, which then goes; false, told,
  // with the earlier one as it was, when a file of it is in use.
  bool SwapInGame(const std::string& stagingFolder, const std::string& installFolder);
  // Makes the game's shortcuts, telling each one that cannot be made.
  void MakeShortcuts(const std::string& installFolder, const std::string& menuFolder,
                     const std::string& desktopFolder);

  // The uninstall's steps. Deletes the folders the record names; what fails is told, and nothing
  // raised inside leaves it.
  // False, with nothing deleted, when another program holds a file of the game.
  bool DeleteRecordedFolders(InstallationRecord& record);
  // Removes the desktop's shortcut to the game, when it is there.
  void DeleteDesktopShortcut(TRegistry& registry);
  // True when a recorded game folder lies below the machine's own program-files folder, and so may
  // be deleted (GameFolderGuard.h).
  bool BelowProgramFiles(const std::string& folder);

  Platform& platform_;
  std::unique_ptr<ArchiveCheckBeside> archiveCheck_;  // while a bound build's check runs or has its verdict
  std::string checkedArchive_;
  bool verdictLogged_ = false;
  bool archiveNotHeld_ = false;  // a bound build that could not hold its archive: refused
  bool refusalTold_ = false;
};

}  // namespace qf
