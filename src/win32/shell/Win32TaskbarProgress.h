#pragma once
// The TaskbarProgress port on ITaskbarList3. The interface is asked for at the first call that
// needs it, once the window has its button; where the system has none (before Windows 7, or
// Wine, whose object may lack it) or a call fails, nothing is shown and nothing fails.

#include <shobjidl.h>
#include <windows.h>

#include <cstdint>

#include "platform/Log.h"
#include "platform/TaskbarProgress.h"
#include "win32/ComPtr.h"

namespace qf {

class Win32TaskbarProgress final : public TaskbarProgress {
 public:
  // Whether the system gave the interface goes to `log`, once, when it is first asked for.
  explicit Win32TaskbarProgress(Log& log) : log_(log) {}

  // The window whose button shows the progress; none (the default) shows nothing.
  void SetWindow(HWND window) { window_ = window; }

  void SetProgress(std::uint64_t done, std::uint64_t total) override;
  void Clear() override;
  void SetError(bool on) override;

  // True once the system gave the interface; false before the first call or where it has none.
  bool Available() const { return static_cast<bool>(taskbar_); }

 private:
  ITaskbarList3* Taskbar();
  void Apply();

  Log& log_;
  HWND window_ = nullptr;
  ComPtr<ITaskbarList3> taskbar_;
  bool asked_ = false;
  bool showing_ = false;
  bool error_ = false;
  std::uint64_t done_ = 0, total_ = 1;
  int shownPermille_ = -1;  // what the button was last told, so that it is told only changes
  int shownState_ = -1;
};

}  // namespace qf
