#pragma once
// A user interface that shows nothing and lets nothing run, for a form or component that needs
// one when what it would show does not matter: the clean-up of a killed run's leftovers, and the
// tests (FakeUi remembers what was shown).

#include <string>

#include "platform/Ui.h"

namespace qf {

class NullUi : public Ui {
 public:
  void ShowErrorReport(const std::string&) override {}
  void ProcessMessages() override {}
  void Sleep(unsigned) override {}

 protected:
  void ShowMessageBox(const std::string&, MessageKind) override {}
};

}  // namespace qf
