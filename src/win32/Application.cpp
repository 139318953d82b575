#include "win32/Application.h"

#include <cxxabi.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Platform.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "win32/ComShellLinks.h"
#include "win32/Utf.h"
#include "win32/Win32Clock.h"
#include "win32/Win32Environment.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32Registry.h"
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

Application::Application(HINSTANCE instance)
    : instance_(instance),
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
  Platform platform{registry, files, environment, links, ui, clock, ExeFileName()};

  // The host outlives the form: the window may still exist while the form's elements go.
  WindowHost host(instance_, title_);
  TForm1 form(host, platform);
  host.Create(form);
  ui.SetMainWindow(&host);
  form.Created();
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

int RunApplication(HINSTANCE instance) noexcept {
  try {
    Application application(instance);
    return application.Run();
  } catch (const std::exception& error) {
    // No return address survives the unwinding; the start-up routine it escaped from stands in.
    ShowStartupError(error, reinterpret_cast<const void*>(&RunApplication));
    return 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace qf
