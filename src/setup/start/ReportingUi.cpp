#include "setup/start/ReportingUi.h"

#include "setup/texts/LogTexts.h"

namespace qf {

namespace {

// Restores the button's state when the box is closed, also when an error is raised meanwhile.
class ErrorStateWhileUp {
 public:
  explicit ErrorStateWhileUp(TaskbarProgress& taskbar) : taskbar_(taskbar) { taskbar_.SetError(true); }
  ~ErrorStateWhileUp() { taskbar_.SetError(false); }
  ErrorStateWhileUp(const ErrorStateWhileUp&) = delete;
  ErrorStateWhileUp& operator=(const ErrorStateWhileUp&) = delete;

 private:
  TaskbarProgress& taskbar_;
};

}  // namespace

void ReportingUi::ShowMessageBox(const std::string& text, MessageKind kind) {
  // Logged before it shows: the box is modal, and the run may end while it is up.
  log_.Write(logtexts::kMessageShown + text);
  if (kind == MessageKind::kSuccess) {
    inner_.ShowMessage(text, kind);
    return;
  }
  ErrorStateWhileUp errorState(taskbar_);
  inner_.ShowMessage(text, kind);
}

void ReportingUi::ShowErrorReport(const std::string& text) {
  log_.Write(logtexts::kErrorReportShown + text);
  ErrorStateWhileUp errorState(taskbar_);
  inner_.ShowErrorReport(text);
}

}  // namespace qf
