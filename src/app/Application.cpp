#include "app/Application.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/NewName.h"
#include "platform/PathText.h"
#include "platform/Platform.h"
#include "setup/form/TForm1.h"
#include "setup/places/UserSideFolder.h"
#include "setup/start/HandOverCopy.h"
#include "setup/start/LogFileName.h"
#include "setup/start/Relaunch.h"
#include "setup/start/ReportingUi.h"
#include "setup/texts/LogTexts.h"
#include "setup/texts/Texts.h"
#include "win32/StartupError.h"
#include "win32/ThreadWorkBeside.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/guard/Elevation.h"
#include "win32/guard/OwnProgram.h"
#include "win32/guard/SingleInstance.h"
#include "win32/guard/TemporaryCopy.h"
#include "win32/guard/Win32SystemEnvironment.h"
#include "win32/shell/ComShellLinks.h"
#include "win32/shell/Win32TaskbarProgress.h"
#include "win32/stores/CngHashApi.h"
#include "win32/stores/FileLog.h"
#include "win32/stores/Win32Clock.h"
#include "win32/stores/Win32Environment.h"
#include "win32/stores/Win32Random.h"
#include "win32/stores/Win32Registry.h"
#include "win32/window/MessageDialog.h"
#include "win32/window/Win32Ui.h"
#include "win32/window/WindowHost.h"

namespace qf {

Application::Application(HINSTANCE instance, Log& log, std::string archivePin)
    : instance_(instance), log_(log), title_(texts::ApplicationTitle()), archivePin_(std::move(archivePin)) {}

int Application::Run() {
  Win32Registry registry;
  Win32FileSystem files;
  Win32Environment environment;
  ComShellLinks links;
  Win32Clock clock;
  Win32Ui ui(instance_, title_);
  // Every box the sequences show goes to the log too; a failure's turns the taskbar button red.
  Win32TaskbarProgress taskbar(log_);
  ReportingUi reportingUi(ui, log_, taskbar);
  CngHashApi hashes;
  Win32Random random;
  Win32SystemEnvironment machineEnvironment;
  Platform platform{
      registry, files,  environment, machineEnvironment, links,      reportingUi, clock, taskbar,
      log_,     hashes, random,      ExeFileName(),      archivePin_};
  // Held before the window shows, to the end: the copy for Settings › Apps comes from this handle.
  OwnProgramProblem ownProgramProblem = OwnProgramProblem::kNone;
  ImageComparison ownProgramDifference;
  const std::unique_ptr<HeldFile> ownProgram = HoldOwnProgram(ownProgramProblem, ownProgramDifference);
  if (ownProgramProblem == OwnProgramProblem::kNotOpened) log_.Write(logtexts::kOwnProgramNotOpened);
  if (ownProgramProblem == OwnProgramProblem::kNotTheRunningProgram)
    log_.Write(logtexts::OwnProgramReplaced(ownProgramDifference));
  platform.ownProgram = ownProgram.get();
  ThreadWorkBeside beside;
  platform.beside = &beside;

  // The host outlives the form: the window may still exist while the form's elements go.
  WindowHost host(instance_, title_);
  TForm1 form(host, platform);
  host.Create(form);
  ui.SetMainWindow(&host);
  taskbar.SetWindow(host.Handle());
  form.Created();
  log_.Write(logtexts::LookChosen(form.imgDesinstalar1.Visible()));
  host.Show();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// --- The run around the window: its log, one installer at a time, the hand-over from the game's
// folder to a temporary copy (Settings › Apps starts the copy there), and that copy's removal.

namespace {

// One installer a session: the maker and the game in the name.
constexpr const wchar_t* kInstanceMutexName = L"Local\\Tarnwick.Quillfen.Setup";

std::string CommandLineText() { return Narrow(GetCommandLineW()); }

// The copy goes into a new folder of a random name, shut to programs without elevation when this
// run has it (an elevated run is what another program would want to have start its own file).
HandOver HandOverToCopy(const std::string& exeFileName, const std::string& tempFolder) {
  Win32FileSystem files;
  const auto access = RunsElevated() ? FileSystem::NewFolderAccess::kAdministratorsOnly
                                     : FileSystem::NewFolderAccess::kInherited;
  Win32Random random;
  const auto nextName = [&random] {
    std::uint64_t bits = 0;
    return random.Bits64(bits) ? TemporaryCopyFolderName(bits) : std::string();  // no name: no folder
  };
  return StartTemporaryCopy(files, exeFileName, tempFolder, access, nextName, StartCopy);
}

// The user's temporary folder, where the run's log and the hand-over's copy go, when the user could
// change it with the user's own rights (UserSideFolder.h); empty text otherwise (TEMP and TMP come
// from the user's environment, and may name the Windows folder): then the run keeps no log, and the
// hand-over is refused as when no folder can be had.
std::string CheckedTempFolder() {
  const std::string folder = UserTempFolder();
  Win32FileSystem files;
  Win32SystemEnvironment machineEnvironment;
  return UserSideFolderRefusal(files, machineEnvironment, folder).empty() ? folder : std::string();
}

// The program under the log: one instance, the hand-over from the game's folder, the window,
// and the temporary copy's removal at its end.
int RunLogged(HINSTANCE instance, Log& log, const char* archivePin) noexcept {
  try {
    const std::string exeFileName = ExeFileName();
    const std::string tempFolder = CheckedTempFolder();
    auto single = std::make_unique<SingleInstance>(kInstanceMutexName);
    if (!single->IsFirst()) {
      const bool windowFound = BringFirstInstanceForward(WindowHost::kClassName, 3000);
      log.Write(logtexts::SecondInstance(windowFound));
      if (windowFound) return 0;
      // The name is taken and no window of ours answers: another program may hold it on purpose,
      // and the user would otherwise see nothing at all.
      log.Write(logtexts::kMessageShown + std::string(texts::kInstanceNameTaken));
      ShowMessageDialog(instance, nullptr, texts::ApplicationTitle(), texts::kInstanceNameTaken);
      return 1;
    }
    {
      Win32Registry registry;
      if (RunsInsideGameFolder(exeFileName, RecordedGameFolder(registry))) {
        single.reset();  // the copy takes it over
        const HandOver handOver = HandOverToCopy(exeFileName, tempFolder);
        if (handOver.result == HandOverResult::kStarted) {
          log.Write(logtexts::Relaunched(handOver.copyFile));
          return 0;
        }
        if (handOver.result == HandOverResult::kNoNewName) {
          log.Write(logtexts::kMessageShown + std::string(texts::kTemporaryCopyNoPlace));
          ShowMessageDialog(instance, nullptr, texts::ApplicationTitle(), texts::kTemporaryCopyNoPlace);
          return 1;
        }
        log.Write(logtexts::RelaunchFailed(handOver.copyFile));
        single = std::make_unique<SingleInstance>(kInstanceMutexName);
      }
    }
    int exitCode = 0;
    {
      Application application(instance, log, archivePin);
      exitCode = application.Run();
    }
    if (IsTemporaryCopy(exeFileName, tempFolder)) {
      const CopyRemoval removal = RemoveRunningCopy(exeFileName);
      log.Write(removal == CopyRemoval::kRemoved ? logtexts::kTemporaryCopyRemoved
                                                 : logtexts::kTemporaryCopyLeft);
    }
    return exitCode;
  } catch (const std::exception& error) {
    // No return address survives the unwinding; the start-up routine it escaped from stands in.
    const void* address = reinterpret_cast<const void*>(&RunApplication);
    try {
      log.Write(logtexts::kErrorReportShown + StartupErrorText(error, FileNameOf(ExeFileName()), address));
    } catch (...) {
      // No memory for the line: the box still shows.
    }
    ShowStartupError(error, address);
    return 1;
  } catch (...) {
    return 1;
  }
}

// This run's own new log in the user's temporary folder; one that drops everything when no name
// could be had.
std::unique_ptr<FileLog> OpenRunLog() {
  const std::string folder = CheckedTempFolder();
  if (folder.empty()) return std::make_unique<FileLog>(std::string());
  SYSTEMTIME now;
  GetLocalTime(&now);
  const LogTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  std::unique_ptr<FileLog> log;
  NewName(
      kLogNameTries, [&](int attempt) { return JoinPath(folder, LogFileName(time, attempt)); },
      [&log](const std::string& name) {
        log = std::make_unique<FileLog>(name);
        return log->IsOpen() ? NameTry::kMade : log->NameTaken() ? NameTry::kTaken : NameTry::kStop;
      });
  return log;
}

}  // namespace

int RunApplication(HINSTANCE instance, const char* archivePin) noexcept {
  try {
    const std::unique_ptr<FileLog> log = OpenRunLog();
    log->Write(logtexts::Started(CommandLineText()));
    const int exitCode = RunLogged(instance, *log, archivePin);
    log->Write(logtexts::Ended(exitCode));
    return exitCode;
  } catch (...) {
    return 1;  // no memory even for the log's lines
  }
}

}  // namespace qf
