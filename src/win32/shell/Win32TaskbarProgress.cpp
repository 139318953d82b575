#include "win32/shell/Win32TaskbarProgress.h"

#include <algorithm>
#include <cstdint>

#include "platform/AdapterLogTexts.h"
#include "win32/shell/MachineComClass.h"

namespace qf {

ITaskbarList3* Win32TaskbarProgress::Taskbar() {
  if (!asked_ && window_ != nullptr) {
    asked_ = true;
    ComPtr<ITaskbarList3> taskbar;
    HRESULT result = CreateFromMachineRegistration(CLSID_TaskbarList, IID_ITaskbarList3, taskbar.PutVoid());
    if (SUCCEEDED(result)) result = taskbar->HrInit();
    if (SUCCEEDED(result)) {
      taskbar_ = std::move(taskbar);
      log_.Write(logtexts::kTaskbarProgressShown);
    } else {
      log_.Write(logtexts::TaskbarProgressMissing(static_cast<std::uint32_t>(result)));
    }
  }
  return taskbar_.Get();
}

void Win32TaskbarProgress::Apply() {
  ITaskbarList3* taskbar = Taskbar();
  if (taskbar == nullptr) return;
  const int state = error_ ? TBPF_ERROR : showing_ ? TBPF_NORMAL : TBPF_NOPROGRESS;
  // The gauge's own scale goes to the button; an error with no progress shown fills it.
  const std::uint64_t total = showing_ && total_ != 0 ? total_ : 1;
  const std::uint64_t done = showing_ ? std::min(done_, total) : total;
  // The extraction reports far more often than a button can show: tell it only what it can
  // show, a thousandth at a time, and every change of state.
  const int permille =
      static_cast<int>(total > UINT64_MAX / 1000 ? done / (total / 1000) : done * 1000 / total);
  if (state != shownState_) {
    taskbar->SetProgressState(window_, static_cast<TBPFLAG>(state));
    shownState_ = state;
    shownPermille_ = -1;
  }
  if (state != TBPF_NOPROGRESS && permille != shownPermille_) {
    taskbar->SetProgressValue(window_, done, total);
    shownPermille_ = permille;
  }
}

void Win32TaskbarProgress::SetProgress(std::uint64_t done, std::uint64_t total) {
  showing_ = true;
  done_ = done;
  total_ = total;
  Apply();
}

void Win32TaskbarProgress::Clear() {
  showing_ = false;
  Apply();
}

void Win32TaskbarProgress::SetError(bool on) {
  error_ = on;
  Apply();
}

}  // namespace qf
