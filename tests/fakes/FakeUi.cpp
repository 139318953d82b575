#include "fakes/FakeUi.h"

#include <utility>

namespace qf {

void FakeUi::Send(std::function<void()> message) {
  const std::lock_guard<std::mutex> lock(queueMutex_);
  sent_.push_back(std::move(message));
}

void FakeUi::Post(std::function<void()> message) {
  const std::lock_guard<std::mutex> lock(queueMutex_);
  posted_.push_back(std::move(message));
}

void FakeUi::RunQueued(bool posted) {
  std::vector<std::function<void()>> run;
  {
    const std::lock_guard<std::mutex> lock(queueMutex_);
    run.swap(sent_);
    if (posted) {
      run.insert(run.end(), posted_.begin(), posted_.end());
      posted_.clear();
    }
  }
  for (auto& message : run) message();
}

void FakeUi::AnswerSentMessages() {
  ++answerCalls;
  RunQueued(false);
}

void FakeUi::ShowMessageBox(const std::string& text, MessageKind kind) {
  messages.push_back(text);
  messageKinds.push_back(kind);
  events.push_back("message: " + text);
  RunQueued(true);
  if (onShowMessage) onShowMessage(text);
}

void FakeUi::ShowErrorReport(const std::string& text) {
  errorReports.push_back(text);
  events.push_back("error: " + text);
  if (onShowErrorReport) onShowErrorReport(text);
}

void FakeUi::ProcessMessages() {
  ++processMessagesCalls;
  events.push_back("process");
  RunQueued(true);
  if (onProcessMessages) onProcessMessages();
}

void FakeUi::Sleep(unsigned milliseconds) {
  sleeps.push_back(milliseconds);
  events.push_back("sleep " + std::to_string(milliseconds));
  if (onSleep) onSleep();
}

}  // namespace qf
