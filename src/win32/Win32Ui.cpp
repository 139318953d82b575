#include "win32/Win32Ui.h"

#include <utility>

#include "win32/MessageDialog.h"
#include "win32/Utf.h"
#include "win32/WindowHost.h"

namespace qf {

Win32Ui::Win32Ui(HINSTANCE instance, std::string title) : instance_(instance), title_(std::move(title)) {}

HWND Win32Ui::Owner() const { return mainWindow_ ? mainWindow_->Handle() : nullptr; }

void Win32Ui::ShowMessage(const std::string& text) { ShowMessageDialog(instance_, Owner(), title_, text); }

void Win32Ui::ShowErrorReport(const std::string& text) {
  MessageBoxW(Owner(), Widen(text).c_str(), Widen(title_).c_str(), MB_OK | MB_ICONSTOP);
}

void Win32Ui::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The main loop must still see it once the running handler returns.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Ui::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace qf
