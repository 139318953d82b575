#include "app/Application.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/PathText.h"
#include "platform/Platform.h"
#include "setup/LogTexts.h"
#include "setup/Relaunch.h"
#include "setup/ReportingUi.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "win32/CngHashApi.h"
#include "win32/ComShellLinks.h"
#include "win32/FileLog.h"
#include "win32/SingleInstance.h"
#include "win32/StartupError.h"
#include "win32/TemporaryCopy.h"
#include "win32/Utf.h"
#include "win32/Win32Clock.h"
#include "win32/Win32Environment.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32Registry.h"
#include "win32/Win32TaskbarProgress.h"
#include "win32/Win32Ui.h"
#include "win32/WindowHost.h"

namespace qf {

Application::Application(HINSTANCE instance, Log& log, std::string archiveRecord)
    : instance_(instance),
      log_(log),
      title_(texts::ApplicationTitle()),
      archiveRecord_(std::move(archiveRecord)) {}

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
  Platform platform{registry, files, environment, links,         reportingUi,   clock,
                    taskbar,  log_,  hashes,      ExeFileName(), archiveRecord_};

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

// The program under the log: one instance, the hand-over from the game's folder, the window,
// and the temporary copy's removal at its end.
int RunLogged(HINSTANCE instance, Log& log, const char* archiveRecord) noexcept {
  try {
    const std::string exeFileName = ExeFileName();
    const std::string tempFolder = UserTempFolder();
    auto single = std::make_unique<SingleInstance>(kInstanceMutexName);
    if (!single->IsFirst()) {
      log.Write(logtexts::SecondInstance(BringFirstInstanceForward(WindowHost::kClassName, 3000)));
      return 0;
    }
    {
      Win32Registry registry;
      if (RunsInsideGameFolder(exeFileName, RecordedGameFolder(registry))) {
        const std::string copy = TemporaryCopyFile(tempFolder, GetCurrentProcessId());
        single.reset();  // the copy takes it over
        if (StartCopy(exeFileName, copy)) {
          log.Write(logtexts::Relaunched(copy));
          return 0;
        }
        log.Write(logtexts::RelaunchFailed(copy));
        single = std::make_unique<SingleInstance>(kInstanceMutexName);
      }
    }
    int exitCode = 0;
    {
      Application application(instance, log, archiveRecord);
      exitCode = application.Run();
    }
    if (IsTemporaryCopy(exeFileName, tempFolder)) {
      const CopyRemoval removal = RemoveRunningCopy(exeFileName);
      log.Write(removal == CopyRemoval::kRemoved     ? logtexts::kTemporaryCopyRemoved
                : removal == CopyRemoval::kAtRestart ? logtexts::kTemporaryCopyAtRestart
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

}  // namespace

int RunApplication(HINSTANCE instance, const char* archiveRecord) noexcept {
  try {
    FileLog log(JoinPath(UserTempFolder(), kLogFileName));
    log.Write(logtexts::Started(CommandLineText()));
    const int exitCode = RunLogged(instance, log, archiveRecord);
    log.Write(logtexts::Ended(exitCode));
    return exitCode;
  } catch (...) {
    return 1;  // no memory even for the log's lines
  }
}

}  // namespace qf
