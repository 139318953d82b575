#include "toolkit/TForm.h"

#include <algorithm>
#include <exception>

#include "toolkit/AccessibleTree.h"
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

void TForm::SetBusyReason(const std::string& reason) {
  if (reason == busyReason_) return;
  busyReason_ = reason;
  host_.SetBusyReason(reason);
}

bool TForm::CloseRequested() {
  if (Busy()) return false;
  Close();
  return true;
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

bool TForm::IsLive(const TControl& control) const {
  return control.Kind() == ControlKind::Image && control.Visible() && control.Enabled() &&
         static_cast<bool>(control.OnClick);
}

std::vector<TControl*> TForm::TabOrder() const {
  std::vector<TControl*> order;
  for (TControl* control : controls_)
    if (IsLive(*control)) order.push_back(control);
  return order;
}

TControl* TForm::Focused() const {
  if (focused_ && IsLive(*focused_)) return focused_;
  for (TControl* control : controls_)
    if (IsLive(*control)) return control;
  return nullptr;
}

void TForm::SetFocus(TControl& control) {
  if (!IsLive(control)) return;
  focused_ = &control;
  FocusMayHaveMoved();
}

bool TForm::KeyDown(Key key, bool shift) {
  keyboardUsed_ = true;
  FocusMayHaveMoved();
  switch (key) {
    case Key::Tab: {
      const std::vector<TControl*> order = TabOrder();
      if (order.empty()) return false;
      const auto at = std::find(order.begin(), order.end(), Focused());
      const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(order.size());
      const std::ptrdiff_t next = ((at - order.begin()) + (shift ? count - 1 : 1)) % count;
      SetFocus(*order[static_cast<std::size_t>(next)]);
      return true;
    }
    case Key::Enter:
    case Key::Space: {
      TControl* focused = Focused();
      if (!focused) return false;
      Click(*focused);
      return true;
    }
    case Key::Escape:
      if (!cancelControl || !IsLive(*cancelControl)) return false;
      Click(*cancelControl);
      return true;
  }
  return false;
}

void TForm::SetWindowFocused(bool focused) {
  windowFocused_ = focused;
  FocusMayHaveMoved();
}

void TForm::SetKeyboardCuesAlways(bool always) {
  cuesAlways_ = always;
  FocusMayHaveMoved();
}

const TControl* TForm::FocusMarkOn() const {
  return windowFocused_ && (cuesAlways_ || keyboardUsed_) ? Focused() : nullptr;
}

void TForm::Announce(const TControl& control, ElementChange change) {
  const auto at = std::find(controls_.begin(), controls_.end(), &control);
  if (at != controls_.end()) host_.ElementChanged(static_cast<std::size_t>(at - controls_.begin()), change);
}

void TForm::FocusMayHaveMoved() {
  const TControl* focus = windowFocused_ ? Focused() : nullptr;
  if (focus != announcedFocus_) {
    announcedFocus_ = focus;
    if (focus) Announce(*focus, ElementChange::Focus);
  }

  const TControl* on = FocusMarkOn();
  const Rect rect = on ? FocusMarkRect(on->BoundsRect()) : Rect{};
  if (on == markOn_ && rect == markRect_) return;
  if (!markRect_.Empty()) host_.Invalidate(markRect_);
  if (!rect.Empty()) host_.Invalidate(rect);
  markOn_ = on;
  markRect_ = rect;
}

std::size_t TForm::IndexOf(const TControl* control) const {
  const auto at = std::find(controls_.begin(), controls_.end(), control);
  return at == controls_.end() ? kNone : static_cast<std::size_t>(at - controls_.begin());
}

void TForm::FocusElement(std::size_t index) {
  if (index < controls_.size()) SetFocus(*controls_[index]);
}

std::size_t TForm::FocusMarkElement() const { return IndexOf(FocusMarkOn()); }

std::vector<AccessibleElement> TForm::AccessibleElements() const { return qf::AccessibleElements(*this); }

void TForm::FontsChanged() {
  for (TControl* control : controls_)
    if (control->Kind() == ControlKind::Label) static_cast<TLabel*>(control)->Remeasure();
}

}  // namespace qf
