#include "toolkit/Controls.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "toolkit/ErrorReport.h"

namespace qf {

TControl::TControl(TForm& owner, std::string name, ControlKind kind, Rect bounds, bool visible, bool enabled)
    : owner_(owner), name_(std::move(name)), kind_(kind), bounds_(bounds), visible_(visible), enabled_(enabled) {
  owner_.Register(*this);
}

void TControl::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  const Rect before = bounds_;
  bounds_ = bounds;
  if (visible_) owner_.Host().Invalidate(Union(before, bounds_));
  owner_.FocusMayHaveMoved();
}

void TControl::SetLeft(int left) { SetBounds({left, bounds_.top, bounds_.width, bounds_.height}); }
void TControl::SetTop(int top) { SetBounds({bounds_.left, top, bounds_.width, bounds_.height}); }
void TControl::SetHeight(int height) { SetBounds({bounds_.left, bounds_.top, bounds_.width, height}); }

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  owner_.Host().Invalidate(bounds_);
  owner_.Announce(*this, visible ? ElementChange::Shown : ElementChange::Hidden);
  owner_.FocusMayHaveMoved();
}

void TControl::Repaint() { owner_.Host().RepaintNow(bounds_); }

void TControl::TakePlaceOf(const TControl& other) {
  SetLeft(other.Left());
  SetTop(other.Top());
}

TImage::TImage(TForm& owner, std::string name, PictureId picture, Rect bounds, bool visible, bool enabled,
               ControlKind kind)
    : TControl(owner, std::move(name), kind, bounds, visible, enabled), picture_(picture) {
  cursor = Cursor::HandPoint;
}

TCoolForm::TCoolForm(TForm& owner, std::string name, Rect bounds)
    : TImage(owner, std::move(name), PictureId::Background, bounds, true, true, ControlKind::Background) {
  cursor = Cursor::Arrow;
}

TLabel::TLabel(TForm& owner, std::string name, FontKind font, Rect bounds, std::string caption, bool visible)
    : TControl(owner, std::move(name), ControlKind::Label, bounds, visible, true), font_(font) {
  SetCaption(caption);
}

void TLabel::SetCaption(const std::string& caption) {
  const bool changed = caption != caption_;
  caption_ = caption;
  const Size extent = Owner().Host().TextExtent(font_, caption_);
  const Rect before = BoundsRect();
  // A new size marks the old and the new area, so a shorter text leaves nothing behind; a text of
  // the same size still needs its area marked.
  SetBounds({Left(), Top(), extent.width, extent.height});
  if (Visible() && BoundsRect() == before) Owner().Host().Invalidate(before);
  if (changed) Owner().Announce(*this, ElementChange::Text);
}

TGauge::TGauge(TForm& owner, std::string name, Rect bounds, bool visible)
    : TControl(owner, std::move(name), ControlKind::Gauge, bounds, visible, true) {}

int TGauge::PercentDone() const {
  if (max_ == min_) return 0;
  // Progress always lies in the range, so 0 <= done <= range. Exact integers when the product
  // fits, extended precision for ranges beyond that.
  const auto done = static_cast<std::uint64_t>(progress_) - static_cast<std::uint64_t>(min_);
  const auto range = static_cast<std::uint64_t>(max_) - static_cast<std::uint64_t>(min_);
  if (range <= UINT64_MAX / 100) return static_cast<int>(done * 100 / range);
  return static_cast<int>(static_cast<long double>(done) * 100 / static_cast<long double>(range));
}

void TGauge::SetProgress(std::int64_t value) {
  if (value < min_) value = min_;
  else if (value > max_) value = max_;
  if (value == progress_) return;
  const int before = PercentDone();
  progress_ = value;
  if (PercentDone() == before) return;
  Repaint();
  Owner().Announce(*this, ElementChange::Value);
}

void TGauge::SetMaxValue(std::int64_t value) {
  if (value == max_) return;
  const int before = PercentDone();
  max_ = value;
  if (progress_ > max_) progress_ = max_;
  Repaint();
  if (PercentDone() != before) Owner().Announce(*this, ElementChange::Value);
}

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

Rect TForm::FocusMarkRect(const TControl& control) {
  const Rect b = control.BoundsRect();
  return {b.left - 1, b.top - 1, b.width + 2, b.height + 2};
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
  const Rect rect = on ? FocusMarkRect(*on) : Rect{};
  if (on == markOn_ && rect == markRect_) return;
  if (!markRect_.Empty()) host_.Invalidate(markRect_);
  if (!rect.Empty()) host_.Invalidate(rect);
  markOn_ = on;
  markRect_ = rect;
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* control = *it;
    if (control->Visible() && control->Enabled() && control->BoundsRect().Contains(x, y)) return control;
  }
  return nullptr;
}

}  // namespace qf
