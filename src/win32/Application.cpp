#include "win32/Application.h"

#include <cxxabi.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Platform.h"
#include "setup/LogTexts.h"
#include "setup/Relaunch.h"
#include "setup/ReportingUi.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "win32/ComShellLinks.h"
#include "win32/FileLog.h"
#include "win32/SingleInstance.h"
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

namespace {

// The error's class as the program names it: the C++ type without its namespaces.
std::string ClassNameOf(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const std::size_t templateStart = name.find('<');
  const std::size_t lastScope = name.rfind("::", templateStart);
  if (lastScope != std::string::npos) name.erase(0, lastScope + 2);
  return name;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ExeFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);  // cut off: try a longer buffer
  }
}

std::string StartupErrorText(const std::exception& error, const std::string& moduleName,
                             const void* address) {
  char pointer[2 * sizeof(void*) + 1];
  std::snprintf(pointer, sizeof pointer, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return "Exception " + ClassNameOf(error) + " in module " + moduleName + " at " + pointer + ".\n" +
         error.what();
}

Application::Application(HINSTANCE instance, Log& log)
    : instance_(instance),
      log_(log),
      comInitialized_(SUCCEEDED(CoInitialize(nullptr))),
      title_(texts::ApplicationTitle()) {}

Application::~Application() {
  if (comInitialized_) CoUninitialize();
}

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
  Platform platform{registry, files, environment, links, reportingUi, clock, taskbar, log_, ExeFileName()};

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

void ShowStartupError(const std::exception& error, const void* address) noexcept {
  try {
    const std::string text = StartupErrorText(error, FileNamePart(ExeFileName()), address);
    MessageBoxW(nullptr, Widen(text).c_str(), L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  } catch (...) {
    // Out of memory for the text: the exit code still tells.
  }
}

// --- The run around the window: its log, one installer at a time, the hand-over from the game's
// folder to a temporary copy (Settings › Apps starts the copy there), and that copy's removal.

namespace {

// One installer a session: the maker and the game in the name.
constexpr const wchar_t* kInstanceMutexName = L"Local\\Tarnwick.Quillfen.Setup";

std::string CommandLineText() { return Narrow(GetCommandLineW()); }

// The program under the log: one instance, the hand-over from the game's folder, the window,
// and the temporary copy's removal at its end.
int RunLogged(HINSTANCE instance, Log& log) noexcept {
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
      Application application(instance, log);
      exitCode = application.Run();
    }
    if (IsTemporaryCopy(exeFileName, tempFolder))
      log.Write(logtexts::TemporaryCopyRemoved(RemoveRunningCopy(exeFileName)));
    return exitCode;
  } catch (const std::exception& error) {
    // No return address survives the unwinding; the start-up routine it escaped from stands in.
    const void* address = reinterpret_cast<const void*>(&RunApplication);
    try {
      log.Write(logtexts::kErrorReportShown + StartupErrorText(error, FileNamePart(ExeFileName()), address));
    } catch (...) {
    }
    ShowStartupError(error, address);
    return 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace

int RunApplication(HINSTANCE instance) noexcept {
  try {
    FileLog log(UserTempFolder() + "\\" + kLogFileName);
    log.Write(logtexts::Started(CommandLineText()));
    const int exitCode = RunLogged(instance, log);
    log.Write(logtexts::Ended(exitCode));
    return exitCode;
  } catch (...) {
    return 1;  // no memory even for the log's lines
  }
}

}  // namespace qf
