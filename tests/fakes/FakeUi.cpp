#include "fakes/FakeUi.h"

namespace qf {

void FakeUi::ShowMessageBox(const std::string& text, MessageKind kind) {
  messages.push_back(text);
  messageKinds.push_back(kind);
  events.push_back("message: " + text);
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
  if (onProcessMessages) onProcessMessages();
}

void FakeUi::Sleep(unsigned milliseconds) {
  sleeps.push_back(milliseconds);
  events.push_back("sleep " + std::to_string(milliseconds));
}

}  // namespace qf
