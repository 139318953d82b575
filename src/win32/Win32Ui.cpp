#include "win32/Win32Ui.h"

#include <utility>

#include "win32/MessageDialog.h"
#include "win32/Utf.h"
#include "win32/WindowHost.h"

namespace qf {

Win32Ui::Win32Ui(HINSTANCE instance, std::string title) : instance_(instance), title_(std::move(title)) {}

HWND Win32Ui::Owner() const { return mainWindow_ ? mainWindow_->Handle() : nullptr; }

void Win32Ui::ShowMessageBox(const std::string& text, MessageKind) {
  ShowMessageDialog(instance_, Owner(), title_, text);
}

void Win32Ui::ShowErrorReport(const std::string& text) {
  MessageBoxW(Owner(), Widen(text).c_str(), Widen(title_).c_str(), MB_OK | MB_ICONSTOP);
}

void Win32Ui::ProcessMessages() {
  // Input, posted and sent messages run at every call. Painting runs at most every
  // kPaintInterval: a shaped window costs about a millisecond a repaint under Wine, and the
  // extraction lets messages run after every file, thousands of times; nobody reads the file
  // names faster than that anyway. What was marked meanwhile is painted at the next turn.
  const ULONGLONG now = GetTickCount64();
  lastTurn_ = now;
  UINT filter = PM_REMOVE;
  if (now - lastPaint_ >= kPaintIntervalMs) {
    lastPaint_ = now;
  } else {
    filter |= PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
  }
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, filter)) {
    if (message.message == WM_QUIT) {
      // The main loop must still see it once the running handler returns.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Ui::ProcessMessagesWhileBusy() {
  // Each turn makes Wine look at the X connection, which costs far more than the report that
  // asked for it; a few milliseconds between turns keep the window live all the same.
  if (GetTickCount64() - lastTurn_ < kBusyTurnIntervalMs) return;
  ProcessMessages();
}

void Win32Ui::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace qf
