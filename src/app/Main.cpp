// The installer's entry. It takes no command line.
#include <windows.h>

#include "app/Application.h"
#include "app/BuiltInPin.h"
#include "win32/guard/DllSearch.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before any window, COM or shell call: those load DLLs by name.
  qf::LimitDllSearchToSystemFolder();
  return qf::RunApplication(instance, qf::kArchivePin);
}
