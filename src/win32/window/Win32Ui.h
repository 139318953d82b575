#pragma once
// The user interface the logic reaches besides its window: the program's message box, the
// default error report, letting pending messages run, and holding the thread.

#include <windows.h>

#include <string>

#include "platform/Ui.h"

namespace qf {

class WindowHost;

class Win32Ui final : public Ui {
 public:
  Win32Ui(HINSTANCE instance, std::string title);

  // The window that owns the boxes (and is disabled while one is up). Until it is set, and
  // once that window is gone, the boxes have no owner.
  void SetMainWindow(const WindowHost* window) { mainWindow_ = window; }

  void ShowErrorReport(const std::string& text) override;
  void ProcessMessages() override;
  void ProcessMessagesWhileBusy() override;
  void AnswerSentMessages() override;
  void Sleep(unsigned milliseconds) override;

 protected:
  // Both kinds look the same.
  void ShowMessageBox(const std::string& text, MessageKind kind) override;

 private:
  HWND Owner() const;
  HWND ComWindow();

  static constexpr ULONGLONG kPaintIntervalMs = 30;
  static constexpr ULONGLONG kBusyTurnIntervalMs = 5;
  static constexpr ULONGLONG kComWindowLookIntervalMs = 20;
  // Between two looks for a screen reader's calls while busy: short beside one call's own time
  // (milliseconds across processes), long beside the look's (a few microseconds).
  static constexpr LONGLONG kAnswerIntervalUs = 500;

  HINSTANCE instance_;
  std::string title_;
  ULONGLONG lastPaint_ = 0;
  ULONGLONG lastTurn_ = 0;
  LONGLONG lastAnswer_ = 0;      // on the performance counter
  LONGLONG answerInterval_ = 0;  // kAnswerIntervalUs in its units
  HWND comWindow_ = nullptr;     // COM's window for this thread, once a reader's call made it
  ULONGLONG comWindowLooked_ = 0;
  const WindowHost* mainWindow_ = nullptr;
};

}  // namespace qf
