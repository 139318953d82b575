// The installer's entry. It takes no command line.
#include <windows.h>

#include "app/Application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return qf::RunApplication(instance); }
