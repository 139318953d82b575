#pragma once
#include <cstdio>
#include <string>

#include "platform/Ui.h"

// The benchmarks' user interface: messages go to stderr, there is no window to let run.
class ConsoleUi : public qf::Ui {
 public:
  void ShowErrorReport(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ProcessMessages() override {}
  void Sleep(unsigned) override {}

 protected:
  void ShowMessageBox(const std::string& text, qf::MessageKind) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};
