#include "toolkit/TForm.h"

#include <exception>

#include "toolkit/ErrorReport.h"

namespace qf {

TForm::TForm(FormHost& host, Ui& ui, int clientWidth, int clientHeight)
    : host_(host), ui_(ui), width_(clientWidth), height_(clientHeight) {}

void TForm::Click(TControl& control) {
  if (control.Visible() && control.Enabled()) RunGuarded(control.OnClick);
}

void TForm::RunGuarded(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    ui_.ShowErrorReport(ErrorReportText(error.what()));
  }
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* control = *it;
    if (control->Visible() && control->Enabled() && control->BoundsRect().Contains(x, y)) return control;
  }
  return nullptr;
}

ElementView TForm::Element(std::size_t index) const {
  ElementView view;
  if (index < controls_.size()) controls_[index]->Describe(view);
  return view;
}

std::size_t TForm::ElementAt(int x, int y) const {
  const TControl* target = ControlAt(x, y);
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i] == target) return i;
  }
  return kNone;
}

Cursor TForm::CursorOf(std::size_t index) const {
  return index < controls_.size() ? controls_[index]->cursor : Cursor::Arrow;
}

void TForm::ClickElement(std::size_t index) {
  if (index < controls_.size()) Click(*controls_[index]);
}

}  // namespace qf
