#include "toolkit/AccessibleTree.h"

#include <cstdio>

namespace qf {

namespace {

AccessibleElement Describe(const TForm& form, std::size_t index, int childId) {
  const TControl& control = *form.Controls()[index];
  AccessibleElement element;
  element.childId = childId;
  element.index = index;
  element.invisible = !control.Visible();
  element.bounds = control.BoundsRect();
  switch (control.Kind()) {
    case ControlKind::Image:
      element.role = AccessibleRole::PushButton;
      element.name = control.accessibleName;
      element.unavailable = !control.Enabled() || !control.OnClick;
      element.focusable = !element.invisible && !element.unavailable;
      if (element.focusable) element.action = form.accessiblePressAction;
      element.focused = form.Focused() == &control;
      break;
    case ControlKind::Gauge: {
      element.role = AccessibleRole::ProgressBar;
      element.name = control.accessibleName;
      char percent[16];
      std::snprintf(percent, sizeof percent, "%d%%", static_cast<const TGauge&>(control).PercentDone());
      element.value = percent;
      break;
    }
    case ControlKind::Label:
      element.role = AccessibleRole::StaticText;
      element.name = ShownText(static_cast<const TLabel&>(control).Caption());
      break;
    case ControlKind::Background:
      break;
  }
  return element;
}

}  // namespace

std::vector<AccessibleElement> AccessibleElements(const TForm& form) {
  std::vector<AccessibleElement> elements;
  const auto& controls = form.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i]->Kind() != ControlKind::Background)
      elements.push_back(Describe(form, i, static_cast<int>(elements.size()) + 1));
  return elements;
}

int AccessibleChildId(const TForm& form, std::size_t index) {
  const auto& controls = form.Controls();
  if (index >= controls.size() || controls[index]->Kind() == ControlKind::Background) return 0;
  int id = 0;
  for (std::size_t i = 0; i <= index; ++i)
    if (controls[i]->Kind() != ControlKind::Background) ++id;
  return id;
}

std::string ShownText(const std::string& caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

}  // namespace qf
