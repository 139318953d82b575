#pragma once
// What the logic needs of the user interface besides its own window.

#include <string>

namespace qf {

// What a message box tells the user. Both look the same; what goes round the box differs (a
// failure's turns the taskbar button red while it is up).
enum class MessageKind {
  kFailure,  // something went wrong: every box of the program but one
  kSuccess,  // the uninstall's last box
};

class Ui {
 public:
  virtual ~Ui() = default;
  // The program's message box: caption = the application title, no icon, one OK. `kind` is said
  // by the caller, never read from the text.
  // Modal: returns when the user has closed it; window messages run meanwhile.
  void ShowMessage(const std::string& text, MessageKind kind = MessageKind::kFailure) {
    ShowMessageBox(text, kind);
  }
  // The default error report for an error that escaped a handler: stop icon, one OK.
  // `text` is already final (see ErrorReportText).
  virtual void ShowErrorReport(const std::string& text) = 0;
  // Lets pending window messages run, then returns.
  virtual void ProcessMessages() = 0;
  // The same, for work that reports very often (an extraction reports after every file and every
  // 256 KiB): a platform may skip a call that comes right after the previous one, so the window
  // still takes input and paints within a few milliseconds without a full turn each time. A call
  // it skips still answers what was sent (AnswerSentMessages).
  virtual void ProcessMessagesWhileBusy() { ProcessMessages(); }
  // Answers what other threads and processes have sent to this thread and wait for (a screen
  // reader's WM_GETOBJECT and its calls on the accessible object handed out, WM_GETTEXT...), then
  // returns at once. Nothing else runs: input, timers, paints and posted messages stay queued for
  // the next ProcessMessages, so the window looks and acts as it did. For work between the points
  // where messages may run (the extraction calls it every few milliseconds while it waits for its
  // workers). A platform with no other threads or processes to answer does nothing.
  virtual void AnswerSentMessages() {}
  // Holds the thread; no window messages run meanwhile.
  virtual void Sleep(unsigned milliseconds) = 0;

 protected:
  // ShowMessage's box, as this user interface shows it.
  virtual void ShowMessageBox(const std::string& text, MessageKind kind) = 0;
};

}  // namespace qf
