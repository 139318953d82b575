#include "win32/window/Win32Ui.h"

#include <utility>

#include "win32/Utf.h"
#include "win32/window/MessageDialog.h"
#include "win32/window/WindowHost.h"

namespace qf {

Win32Ui::Win32Ui(HINSTANCE instance, std::string title) : instance_(instance), title_(std::move(title)) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  answerInterval_ = frequency.QuadPart * kAnswerIntervalUs / 1000000;
}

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
  // asked for it; a few milliseconds between turns keep the window live all the same. A screen
  // reader's calls come one after the other, each waiting for its answer, so those are answered
  // in between.
  if (GetTickCount64() - lastTurn_ < kBusyTurnIntervalMs) {
    AnswerSentMessages();
    return;
  }
  ProcessMessages();
}

HWND Win32Ui::ComWindow() {
  // COM makes the window when it first hands out an object of this thread to another process (the
  // accessible object, at a reader's WM_GETOBJECT), and keeps it while COM lives on the thread.
  if (comWindow_ && IsWindow(comWindow_)) return comWindow_;
  comWindow_ = nullptr;
  // Looked for when something is posted (a call may wait there), and not at every turn.
  const ULONGLONG now = GetTickCount64();
  if (now - comWindowLooked_ < kComWindowLookIntervalMs) return nullptr;
  comWindowLooked_ = now;
  const DWORD thread = GetCurrentThreadId();
  for (HWND found = nullptr;
       (found = FindWindowExW(HWND_MESSAGE, found, L"OleMainThreadWndClass", nullptr));) {
    if (GetWindowThreadProcessId(found, nullptr) == thread) return comWindow_ = found;
  }
  return nullptr;
}

void Win32Ui::AnswerSentMessages() {
  // The extraction asks at every report, thousands of times a second, and the look at the queue is
  // a call to the system (to the Wine server here): it is made once a kAnswerIntervalUs at most, on
  // the performance counter. Not once a clock tick: the tick moves in steps of about 16 ms, and a
  // reader's calls come one after the other, each waiting for its answer.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (now.QuadPart - lastAnswer_ < answerInterval_) return;
  lastAnswer_ = now.QuadPart;
  const UINT waiting = HIWORD(GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE));
  MSG message;
  // A peek for sent messages only answers every message sent to the thread and takes nothing
  // from the queue.
  if (waiting & QS_SENDMESSAGE) PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  // A call from another process on an object of this thread's apartment (the reader's get_accName,
  // get_accValue...) is not sent but posted, to COM's own window: only that window's messages run.
  if ((waiting & QS_POSTMESSAGE) == 0) return;
  if (HWND com = ComWindow()) {
    while (PeekMessageW(&message, com, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE))
      DispatchMessageW(&message);
  }
}

void Win32Ui::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace qf
