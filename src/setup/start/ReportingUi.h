#pragma once
// The user interface as the sequences reach it: every box they put up also goes to the log, with
// its text, and a box that tells of a failure shows the error state on the taskbar button while
// it is up. Everything else passes straight through.

#include <string>

#include "platform/Log.h"
#include "platform/TaskbarProgress.h"
#include "platform/Ui.h"

namespace qf {

class ReportingUi final : public Ui {
 public:
  ReportingUi(Ui& inner, Log& log, TaskbarProgress& taskbar) : inner_(inner), log_(log), taskbar_(taskbar) {}

  void ShowErrorReport(const std::string& text) override;
  void ProcessMessages() override { inner_.ProcessMessages(); }
  void ProcessMessagesWhileBusy() override { inner_.ProcessMessagesWhileBusy(); }
  void AnswerSentMessages() override { inner_.AnswerSentMessages(); }
  void Sleep(unsigned milliseconds) override { inner_.Sleep(milliseconds); }

 protected:
  void ShowMessageBox(const std::string& text, MessageKind kind) override;

 private:
  Ui& inner_;
  Log& log_;
  TaskbarProgress& taskbar_;
};

}  // namespace qf
