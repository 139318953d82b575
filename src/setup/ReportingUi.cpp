#include "setup/ReportingUi.h"

#include "setup/LogTexts.h"
#include "setup/Texts.h"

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

void ReportingUi::ShowMessage(const std::string& text) {
  // Logged before it shows: the box is modal, and the run may end while it is up.
  log_.Write(logtexts::kMessageShown + text);
  if (text == texts::kUninstalled) {
    inner_.ShowMessage(text);
    return;
  }
  ErrorStateWhileUp errorState(taskbar_);
  inner_.ShowMessage(text);
}

void ReportingUi::ShowErrorReport(const std::string& text) {
  log_.Write(logtexts::kErrorReportShown + text);
  ErrorStateWhileUp errorState(taskbar_);
  inner_.ShowErrorReport(text);
}

}  // namespace qf
