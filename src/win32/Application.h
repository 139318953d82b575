#pragma once
// The application object: COM for the user-interface thread, the application title, the
// adapters behind the ports, the main window and the message loop.

#include <windows.h>

#include <exception>
#include <string>

#include "platform/Log.h"

namespace qf {

class Application {
 public:
  // Initialises COM for the thread (single-threaded apartment); a failure is not reported.
  // Everything the run does that a user may want to report goes to `log`.
  Application(HINSTANCE instance, Log& log);
  // Uninitialises COM when the initialisation succeeded.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const std::string& Title() const { return title_; }

  // Creates the main window (its FormCreate runs before it shows), shows it and runs the message
  // loop until it closes; gives the exit code, 0. An error before the loop escapes from here.
  int Run();

 private:
  HINSTANCE instance_;
  Log& log_;
  bool comInitialized_;
  std::string title_;
};

// The run's log, in the user's temporary folder.
inline constexpr const char* kLogFileName = "Quillfen-setup.log";

// The whole program. An error before the message loop ends it with the task-modal
// "Application Error" box and exit code 1. A second run while one is up brings the first one's
// window forward and ends with 0; a run from inside the game's folder hands over to a temporary
// copy of itself and ends with 0.
int RunApplication(HINSTANCE instance) noexcept;

// The task-modal "Application Error" box for an error that ended start-up.
void ShowStartupError(const std::exception& error, const void* address) noexcept;

// "Exception <class> in module <module> at <address>.\n<message>": the start-up error box's text.
std::string StartupErrorText(const std::exception& error, const std::string& moduleName, const void* address);

// The running program's full path, as the system reports it, in UTF-8.
std::string ExeFileName();

}  // namespace qf
