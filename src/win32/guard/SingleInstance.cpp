#include "win32/guard/SingleInstance.h"

namespace qf {

SingleInstance::SingleInstance(const std::wstring& name) {
  SetLastError(ERROR_SUCCESS);
  mutex_.Reset(CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  // Access denied: another user's or another integrity level's run made it, so it exists.
  first_ = !(error == ERROR_ALREADY_EXISTS || (!mutex_ && error == ERROR_ACCESS_DENIED));
}

void SingleInstance::Release() { mutex_.Reset(); }

bool BringFirstInstanceForward(const wchar_t* windowClass, unsigned waitMs) {
  HWND window = nullptr;
  for (unsigned waited = 0;; waited += 100) {
    window = FindWindowW(windowClass, nullptr);
    if (window != nullptr || waited >= waitMs) break;
    Sleep(100);
  }
  if (window == nullptr) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // A message box of the first run is the one to face the user.
  HWND front = GetLastActivePopup(window);
  SetForegroundWindow(front != nullptr ? front : window);
  return true;
}

}  // namespace qf
