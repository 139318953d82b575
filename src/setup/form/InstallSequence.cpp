#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/PathText.h"
#include "setup/form/InstallPreparation.h"
#include "setup/form/TForm1.h"
#include "setup/places/GameFolderGuard.h"
#include "setup/places/GameLayout.h"
#include "setup/places/GameShortcuts.h"
#include "setup/places/StagedInstall.h"
#include "setup/places/UserFolderPath.h"
#include "setup/places/UserSideFolder.h"
#include "setup/record/InstallationRecord.h"
#include "setup/record/RecordBeforeMark.h"
#include "setup/record/SystemFolders.h"
#include "setup/record/UninstallEntry.h"
#include "setup/routines/Routines.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"
#include "toolkit/ScopeGuard.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace {

bool IsFile(FileSystem& files, const std::string& path) {
  const std::uint32_t attributes = files.Attributes(path);
  return attributes != kInvalidAttributes && !IsFolderAttributes(attributes);
}

// Between two turns of the window while the steps beside it finish after the reveal.
constexpr std::chrono::milliseconds kTurn{2};

}  // namespace

// The install's steps in their order; each writes its line to the log. Those that replace nothing
// run beside the gauge's reveal; what they show, and every later step, comes after it.
void TForm1::imgInstalar1Click(TControl&) {
  SetBusyReason(texts::kBusyInstalling);
  ScopeExit idle([this] { SetBusyReason(""); });
  platform_.log.Write(logtexts::InstallStarted(FolderOf(platform_.exeFileName)));
  const std::string archive = FolderWithSeparatorOf(platform_.exeFileName) + "quillfen.zip";
  // The archive is held from the click to the end of the install, writers denied. A build bound to
  // its archive hashes it meanwhile on a thread of its own, through the reveal, the checks and the
  // extraction into the staging folder; nothing is swapped in before the verdict.
  const ScopeExit releaseArchive([this] {
    EndArchiveCheck();
    ZipMaster1.ReleaseArchive();
  });
  StartArchiveCheck(archive);
  EnterInstallBusyLook();

  // One accessor for every registry step; released on the way out, whatever happens.
  TRegistry registry(platform_.registry);
  InstallationRecord record(registry);
  InstallPreparation prepared;
  {
    // The 17 frames of the reveal let no input through; the steps that replace nothing run beside
    // them (the extraction's workers go on after them), and the window shows what they found once
    // the gauge is open, as if they had run then.
    const auto prepare = [&] { PrepareInstall(registry, record, archive, prepared); };
    std::unique_ptr<WorkBeside::Running> beside =
        platform_.beside ? platform_.beside->Start(prepare) : nullptr;
    RevealGauge();
    ShowInfoLabel();
    SetInfoText(texts::kSearchingFolders);
    if (beside) {
      while (!beside->Finished(kTurn)) platform_.ui.ProcessMessagesWhileBusy();
    } else {
      prepare();
    }
  }
  if (prepared.thrown) std::rethrow_exception(prepared.thrown);
  SetInfoText(texts::kFoldersFound);
  const InstallFolders& system = prepared.system;
  const std::string& installFolder = prepared.places.gameFolder;
  const std::string& menuFolder = prepared.places.menuFolder;

  // What can be seen to fail before anything is replaced (the archive, the room on the drive) is
  // told now: the earlier installation and its record stay as they were, and Install is offered again.
  using Stop = InstallPreparation::Stop;
  if (prepared.stop != Stop::kNone && prepared.stop != Stop::kNoStagingFolder) {
    TellWhyNotReady(prepared);
    platform_.log.Write(logtexts::NotStarted(installFolder));
    LeaveInstallBusyLookUnfinished();
    return;
  }

  // From the mark until the installation is recorded, an interrupted install leaves the record
  // saying that the game is not installed. An archive refused by its check after the mark is no
  // install either: the record is put back as the install found it.
  const auto giveUpRefused = [&](const std::string& stagingFolder) {
    TellArchiveRefused();
    if (!stagingFolder.empty()) DeleteStagedFolder(platform_.files, platform_.ui, stagingFolder);
    PutBackRecord(platform_.registry, *prepared.recordBefore);
    platform_.log.Write(logtexts::NotStarted(installFolder));
    LeaveInstallBusyLookUnfinished();
  };
  // The earlier installation, files the user added to it included, is replaced as a whole: the game
  // is unpacked beside it and swapped in only once it is complete.
  ShowStageLabel(texts::kUpdatingFolders);
  SetStageText(texts::kUpdatingFolders);
  const std::string& stagingFolder = prepared.stagingFolder;
  if (prepared.stop == Stop::kNoStagingFolder) {
    TellWhyNotReady(prepared);
    if (ArchiveRefused()) return giveUpRefused("");
    platform_.log.Write(logtexts::NotStarted(installFolder));
    LeaveInstallBusyLookUnfinished();
    return;
  }
  const bool unpacked = UnpackGame(stagingFolder, prepared);
  // The swap waits for the verdict: of an archive that is not the distribution's, nothing reaches
  // the installation folder.
  if (ArchiveRefused()) return giveUpRefused(stagingFolder);
  if (!unpacked) {
    // The user has been told what went wrong. A partial game is no installation: take it away,
    // leave the earlier one as it was and the record at "not installed", and offer Install again.
    platform_.log.Write(logtexts::Unfinished(stagingFolder));
    DeleteStagedFolder(platform_.files, platform_.ui, stagingFolder);
    LeaveInstallBusyLookUnfinished();
    return;
  }
  if (!SwapInGame(stagingFolder, installFolder)) {
    LeaveInstallBusyLookUnfinished();
    return;
  }
  LeaveInstallBusyLook();

  MakeShortcuts(installFolder, menuFolder, system.desktop);

  record.RecordInstallation({prepared.places.makerFolder, installFolder, menuFolder}, platform_.clock);
  platform_.log.Write(logtexts::Recorded(record::kGameKey));
  RegisterWithSettings(platform_, record, installFolder, TotalBytes);
  platform_.log.Write(logtexts::kInstallFinished);

  // A click queued on Uninstall or Exit meanwhile runs here.
  platform_.ui.ProcessMessages();
}

void TForm1::PrepareInstall(TRegistry& registry, InstallationRecord& record, const std::string& archive,
                            InstallPreparation& prepared) {
  using Stop = InstallPreparation::Stop;
  try {
    prepared.system = ReadInstallFolders(registry, platform_.environment, platform_.machineEnvironment);
    const InstallFolders& system = prepared.system;
    platform_.log.Write(logtexts::FoldersFound(system.programFiles, system.programs, system.desktop));
    if (!system.programFilesSetAside.empty())
      platform_.log.Write(logtexts::ProgramFilesSetAside(system.programFilesSetAside, system.programFiles));
    prepared.places = GamePlacesFor(system.programFiles, system.programs);
    const std::string& installFolder = prepared.places.gameFolder;

    // What a killed run left beside the game goes first, so that the folder replaced is a whole game.
    LogRecovery(platform_.log, installFolder,
                RecoverInterruptedReplacement(platform_.files, installFolder,
                                              record.State() != RecordState::kAbsent));
    LogArchiveBinding();
    prepared.stop = LookBeforeReplacing(installFolder, prepared);
    if (prepared.stop != Stop::kNone) return;

    if (archiveCheck_) prepared.recordBefore = ReadRecordBeforeMark(platform_.registry);
    record.MarkNotInstalled();
    prepared.stagingFolder = StageGameFolder(installFolder, prepared.message);
    if (prepared.stagingFolder.empty()) {
      prepared.stop = Stop::kNoStagingFolder;
      return;
    }
    // The extraction makes its folder the current one; UnpackGame takes this one back.
    prepared.currentFolder = platform_.files.CurrentFolder();
    // Entered here, so that the extraction cannot fall back to the current folder.
    prepared.stagingEntered = platform_.files.SetCurrentFolder(prepared.stagingFolder);
    if (!prepared.stagingEntered) return;
    platform_.log.Write(logtexts::Extracting(archive, prepared.stagingFolder));
    prepared.extractionStart = platform_.clock.Milliseconds();
    ZipMaster1.ExtrBaseDir = prepared.stagingFolder;
    ZipMaster1.BeginExtraction();
  } catch (...) {
    prepared.thrown = std::current_exception();
  }
}

std::string TForm1::StageGameFolder(const std::string& installFolder, std::string& failure) {
  const std::string parent = FolderOf(installFolder);
  // A program-files folder that could not be read leaves no full path: the game would go into a
  // folder of that name on the current drive, where any user may have made it.
  const bool placed = IsAbsolutePath(parent);
  if (placed) CreateFolderPath(platform_.files, parent);
  const std::string stagingFolder =
      placed ? MakeStagingFolder(platform_.files, installFolder, RandomNameParts(platform_.random))
             : std::string();
  // No temporary folder: the archive component joins no multi-disk archive, the one thing it would
  // keep one for, and a folder of the elevated run in the user's %TEMP% is one another program could
  // turn into a link to any folder before it is removed.
  platform_.log.Write(logtexts::ReplacingFolder(installFolder, stagingFolder));
  if (stagingFolder.empty()) failure = texts::CannotMakeInstallFolder(parent);
  return stagingFolder;
}

bool TForm1::SwapInGame(const std::string& stagingFolder, const std::string& installFolder) {
  std::string asideFolder;
  if (SwapIn(platform_.files, stagingFolder, installFolder, asideFolder, RandomNameParts(platform_.random)) ==
      SwapOutcome::kInUse) {
    platform_.log.Write(logtexts::InUse(installFolder, FindFileInUse(platform_.files, installFolder)));
    DeleteStagedFolder(platform_.files, platform_.ui, stagingFolder);
    platform_.ui.ShowMessage(texts::kGameInUse);
    return false;
  }
  platform_.log.Write(logtexts::Swapped(installFolder, asideFolder));
  // Files of the earlier installation that cannot go (read-only ones) are named, as ever.
  if (!asideFolder.empty()) DeleteStagedFolder(platform_.files, platform_.ui, asideFolder);
  return true;
}

bool TForm1::UnpackGame(const std::string& folder, const InstallPreparation& prepared) {
  SetStageText(texts::kInstallingGame);
  bool extracted = false;
  {
    // The extraction made its folder the current one; take it back, or that folder could not be
    // renamed into place (nor removed by an uninstall in this same run), however the extraction
    // ends, an error thrown from inside it included.
    ScopeExit cleanUp([&] { platform_.files.SetCurrentFolder(prepared.currentFolder); });
    // Where its own folder could not be entered, the extraction would write below the current one
    // (the distribution's folder, say): nothing is written then.
    if (!prepared.stagingEntered) {
      platform_.ui.ShowMessage(texts::CannotMakeInstallFolder(FolderOf(folder)));
      return false;
    }
    // The workers began under the reveal; the gauge and the file-name line catch up with them.
    extracted = ZipMaster1.RunExtraction();
  }
  platform_.taskbar.Clear();
  platform_.log.Write(logtexts::Extracted(extracted, FilesDone, DoneBytes, TotalBytes,
                                          platform_.clock.Milliseconds() - prepared.extractionStart));

  // A whole archive without the game in it (an empty one, say) is no installation either.
  if (extracted && !IsFile(platform_.files, folder + "\\quillfen.exe")) {
    if (!ArchiveRefused()) platform_.ui.ShowMessage(texts::kArchiveLacksGame);
    return false;
  }
  return extracted;
}

void TForm1::MakeShortcuts(const std::string& installFolder, const std::string& menuFolder,
                           const std::string& desktopFolder) {
  platform_.log.Write(logtexts::MakingShortcuts(menuFolder, desktopFolder));
  // Under the user's Programs, where another program may have put a link to elsewhere: the
  // menu's links go only into folders that are plain, made by an install, and every level of the
  // menu folder and of the desktop stays held while the links are saved into them by name
  // (UserFolderPath.h), so that none is turned elsewhere meanwhile.
  // And only in a folder the user could change with the user's own rights (UserSideFolder.h): the
  // values come from the user's side, which may name the Windows folder or the all-users Startup.
  const std::string programs = FolderOf(FolderOf(menuFolder));
  const auto refused = [this](const char* value, const std::string& folder) {
    const std::string refusal = UserSideFolderRefusal(platform_.files, platform_.machineEnvironment, folder);
    if (!refusal.empty()) platform_.log.Write(logtexts::UserSideFolderRefused(value, folder, refusal));
    return !refusal.empty();
  };
  const bool menuAllowed = !refused("programas", programs);
  const bool desktopAllowed = !refused("escritorio", desktopFolder);
  const auto menuLevels = menuAllowed ? HoldUserFolderPath(platform_.files, programs, kMakerAndGame)
                                      : std::vector<std::unique_ptr<HeldFolder>>();
  const bool menuReady = !menuLevels.empty();
  const auto desktop = desktopAllowed ? platform_.files.HoldFolder(desktopFolder) : nullptr;
  for (const Shortcut& shortcut : GameShortcuts(installFolder, menuFolder, desktopFolder)) {
    if ((shortcut.place == ShortcutPlace::kMenu && !menuReady) ||
        (shortcut.place == ShortcutPlace::kDesktop && !desktop) ||
        !CreateShortcut(platform_.links, shortcut.workingFolder, shortcut.target, shortcut.linkFile,
                        shortcut.description)) {
      platform_.ui.ShowMessage(shortcut.failureMessage);
    }
  }
}

}  // namespace qf
