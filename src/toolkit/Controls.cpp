#include "toolkit/Controls.h"

#include <cstdint>
#include <utility>

#include "toolkit/TForm.h"

namespace qf {

TControl::TControl(TForm& owner, std::string name, ControlKind kind, Rect bounds, bool visible, bool enabled)
    : owner_(owner),
      name_(std::move(name)),
      kind_(kind),
      bounds_(bounds),
      visible_(visible),
      enabled_(enabled) {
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

void TControl::Describe(ElementView& view) const {
  view.kind = kind_;
  view.bounds = bounds_;
  view.visible = visible_;
  view.enabled = enabled_;
}

void TControl::TakePlaceOf(const TControl& other) {
  SetLeft(other.Left());
  SetTop(other.Top());
}

TImage::TImage(TForm& owner, std::string name, PictureId picture, Rect bounds, bool visible, bool enabled,
               ControlKind kind)
    : TControl(owner, std::move(name), kind, bounds, visible, enabled), picture_(picture) {
  cursor = Cursor::HandPoint;
}

void TImage::Describe(ElementView& view) const {
  TControl::Describe(view);
  view.picture = picture_;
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

void TLabel::Remeasure() {
  const Size extent = Owner().Host().TextExtent(font_, caption_);
  const int top = layout == TextLayout::Bottom ? Bottom() - extent.height : Top();
  SetBounds({Left(), top, extent.width, extent.height});
}

void TLabel::Describe(ElementView& view) const {
  TControl::Describe(view);
  view.font = font_;
  view.caption = caption_;
  view.layout = layout;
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
  if (value < min_)
    value = min_;
  else if (value > max_)
    value = max_;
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

void TGauge::Describe(ElementView& view) const {
  TControl::Describe(view);
  view.percent = PercentDone();
  view.fore = ForeColor;
  view.back = BackColor;
}

}  // namespace qf
