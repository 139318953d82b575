// The taskbar button's progress on Wine: whether or not the system gives ITaskbarList3, every
// call goes through without failing, before and after the window exists.
#include "win32/shell/Win32TaskbarProgress.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>

#include "fakes/FakeLog.h"

namespace qf {
namespace {

// Every call of an install, an error state with and without progress, an empty range.
void DriveAsAnInstallDoes(Win32TaskbarProgress& taskbar, HWND window) {
  taskbar.SetWindow(window);
  for (std::uint64_t done = 1; done <= 10001; done += 250) taskbar.SetProgress(done, 10001);
  taskbar.SetError(true);
  taskbar.SetError(false);
  taskbar.Clear();
  taskbar.SetError(true);
  taskbar.SetError(false);
  taskbar.SetProgress(5, 0);
  taskbar.Clear();
}

HWND MakeWindow() {
  return CreateWindowExW(0, L"STATIC", L"Setup - Quillfen [prueba]", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

TEST(Win32TaskbarProgress, WhereTheSystemHasNoInterfaceEveryCallDoesNothingAndTheLogSaysSo) {
  // Without COM the object cannot be made: as on a system that lacks it.
  FakeLog log;
  Win32TaskbarProgress taskbar(log);
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  DriveAsAnInstallDoes(taskbar, window);
  EXPECT_FALSE(taskbar.Available());
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].rfind("Barra de tareas: el sistema no ofrece ITaskbarList3 (0x", 0), 0u)
      << log.events[0];
  DestroyWindow(window);
}

TEST(Win32TaskbarProgress, EveryCallGoesThroughWhereverTheInterfaceIsOrIsNot) {
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  {
    FakeLog log;
    Win32TaskbarProgress taskbar(log);
    taskbar.SetProgress(1, 10001);  // no window yet: nothing asked, nothing shown
    EXPECT_FALSE(taskbar.Available());

    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    DriveAsAnInstallDoes(taskbar, window);
    EXPECT_EQ(log.events.size(), 1u) << "asked for once";
    std::printf("[          ] ITaskbarList3 %s here\n", taskbar.Available() ? "is available" : "is missing");
    DestroyWindow(window);
  }
  if (com) CoUninitialize();
}

}  // namespace
}  // namespace qf
