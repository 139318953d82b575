#pragma once
// The application object and the composition root: COM for the user-interface thread, the
// application title, the Win32 adapters behind the ports, the main window and the message loop.
// The one place that puts TForm1 together with the Win32 side.

#include <windows.h>

#include <string>

#include "platform/Log.h"
#include "win32/shell/ComInitialization.h"

namespace qf {

class Application {
 public:
  // Initialises COM for the thread (single-threaded apartment) for the application's life; a
  // failure is not reported. Everything the run does that a user may want to report goes to `log`.
  // `archivePin`: the SHA-256 of the one archive this build installs; empty for any.
  Application(HINSTANCE instance, Log& log, std::string archivePin);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Creates the main window (its FormCreate runs before it shows), shows it and runs the message
  // loop until it closes; gives the exit code, 0. An error before the loop escapes from here.
  int Run();

 private:
  HINSTANCE instance_;
  Log& log_;
  ScopedComInitialization com_;
  std::string title_;
  std::string archivePin_;
};

// The whole program. An error before the message loop ends it with the task-modal
// "Application Error" box and exit code 1. A second run while one is up brings the first one's
// window forward and ends with 0; a run from inside the game's folder hands over to a temporary
// copy of itself and ends with 0. `archivePin` as for Application.
int RunApplication(HINSTANCE instance, const char* archivePin) noexcept;

}  // namespace qf
