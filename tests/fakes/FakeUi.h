#pragma once
// A user interface that remembers what the logic showed it, in order.

#include <functional>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace qf {

class FakeUi : public Ui {
 public:
  void ShowErrorReport(const std::string& text) override;
  void ProcessMessages() override;
  void Sleep(unsigned milliseconds) override;
  // Counted apart and in no list: how often it comes depends on how fast other threads are.
  void ProcessMessagesWhileWaiting() override { ++waitingCalls; }

  // Each kind of call, in order.
  std::vector<std::string> messages;
  std::vector<MessageKind> messageKinds;  // each message's, in the same order
  std::vector<std::string> errorReports;
  std::vector<unsigned> sleeps;
  int processMessagesCalls = 0;
  int waitingCalls = 0;

  // Every call in one list: "message: <text>", "error: <text>", "process", "sleep <ms>".
  std::vector<std::string> events;

  // Run inside the call, as queued window messages would run inside it (the message box is modal
  // and pumps, ProcessMessages pumps). A hook may throw to stand for an error raised meanwhile.
  std::function<void()> onProcessMessages;
  std::function<void(const std::string& text)> onShowMessage;
  std::function<void(const std::string& text)> onShowErrorReport;

 protected:
  void ShowMessageBox(const std::string& text, MessageKind kind) override;
};

}  // namespace qf
