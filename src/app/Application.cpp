#include "app/Application.h"

#include <exception>

#include "platform/Platform.h"
#include "setup/TForm1.h"
#include "setup/Texts.h"
#include "win32/ComShellLinks.h"
#include "win32/StartupError.h"
#include "win32/Win32Clock.h"
#include "win32/Win32Environment.h"
#include "win32/Win32FileSystem.h"
#include "win32/Win32Registry.h"
#include "win32/Win32Ui.h"
#include "win32/WindowHost.h"

namespace qf {

Application::Application(HINSTANCE instance) : instance_(instance), title_(texts::ApplicationTitle()) {}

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
