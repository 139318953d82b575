#pragma once
// A user interface that remembers what the logic showed it, in order.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace qf {

class FakeUi : public Ui {
 public:
  void ShowErrorReport(const std::string& text) override;
  void ProcessMessages() override;
  void Sleep(unsigned milliseconds) override;
  // Counted apart and in no list: how often it comes depends on how fast other threads are. Runs
  // what was sent (Send), never what was posted (Post).
  void AnswerSentMessages() override;

  // Each kind of call, in order.
  std::vector<std::string> messages;
  std::vector<MessageKind> messageKinds;  // each message's, in the same order
  std::vector<std::string> errorReports;
  std::vector<unsigned> sleeps;
  int processMessagesCalls = 0;
  std::atomic<int> answerCalls{0};  // of AnswerSentMessages; read from any thread

  // Every call in one list: "message: <text>", "error: <text>", "process", "sleep <ms>".
  std::vector<std::string> events;

  // Run inside the call, as queued window messages would run inside it (the message box is modal
  // and pumps, ProcessMessages pumps). A hook may throw to stand for an error raised meanwhile.
  std::function<void()> onProcessMessages;
  std::function<void(const std::string& text)> onShowMessage;
  std::function<void(const std::string& text)> onShowErrorReport;
  // Run at each Sleep, after it is logged: to look at what stands while the thread is held.
  std::function<void()> onSleep;

  // Messages from other threads, as the system queues them: a sent one runs at the next
  // AnswerSentMessages or ProcessMessages (or in a box), a posted one (input, say) only at
  // ProcessMessages or in a box, on the thread that calls those. Send and Post may be called from
  // any thread.
  void Send(std::function<void()> message);
  void Post(std::function<void()> message);

 protected:
  void ShowMessageBox(const std::string& text, MessageKind kind) override;

 private:
  void RunQueued(bool posted);
  std::mutex queueMutex_;
  std::vector<std::function<void()>> sent_, posted_;
};

}  // namespace qf
