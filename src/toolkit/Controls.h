#pragma once
// Windowless elements of a form, as the window toolkit offered them: picture buttons, labels,
// the gauge and the shaped background. The form (TForm.h) owns them in stacking order.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/FormHost.h"
#include "platform/FormView.h"
#include "platform/Geometry.h"

namespace qf {

class TForm;

class TControl {
 public:
  TControl(TForm& owner, std::string name, ControlKind kind, Rect bounds, bool visible, bool enabled);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  int Bottom() const { return bounds_.Bottom(); }
  Rect BoundsRect() const { return bounds_; }
  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }

  // Each change marks the old and the new area for painting (when visible); nothing paints now.
  void SetLeft(int left);
  void SetTop(int top);
  void SetHeight(int height);
  void SetVisible(bool visible);
  // Paints the element's area at once.
  void Repaint();
  // Gives this element `other`'s left, then its top.
  void TakePlaceOf(const TControl& other);

  // The element as the window paints it.
  virtual void Describe(ElementView& view) const;

  Cursor cursor = Cursor::Arrow;
  std::function<void()> OnClick;  // empty: the element has no click handler
  // What a screen reader calls a picture button or the gauge (a label is named by its text).
  std::string accessibleName;

 protected:
  void SetBounds(const Rect& bounds);
  TForm& Owner() { return owner_; }

 private:
  TForm& owner_;
  std::string name_;
  ControlKind kind_;
  Rect bounds_;
  bool visible_;
  bool enabled_;
};

// A picture drawn opaque at its natural size; the element's size is the picture's.
class TImage : public TControl {
 public:
  TImage(TForm& owner, std::string name, PictureId picture, Rect bounds, bool visible, bool enabled,
         ControlKind kind = ControlKind::Image);
  PictureId Picture() const { return picture_; }
  void Describe(ElementView& view) const override;

 private:
  PictureId picture_;
};

// The shaped background: fills the form, and a left press on it moves the window.
class TCoolForm : public TImage {
 public:
  TCoolForm(TForm& owner, std::string name, Rect bounds);
};

// A transparent one-line label whose size follows its text.
class TLabel : public TControl {
 public:
  TLabel(TForm& owner, std::string name, FontKind font, Rect bounds, std::string caption, bool visible);
  const std::string& Caption() const { return caption_; }
  FontKind Font() const { return font_; }
  // New text; the area of the old and the new text is marked for painting.
  void SetCaption(const std::string& caption);
  // Measures the text again (the fonts changed): keeps the top, or the bottom for TextLayout::Bottom.
  void Remeasure();
  void Describe(ElementView& view) const override;

  // The edge the text keeps to in its box (the label's Layout).
  TextLayout layout = TextLayout::Top;

 private:
  FontKind font_;
  std::string caption_;
};

class TGauge : public TControl {
 public:
  TGauge(TForm& owner, std::string name, Rect bounds, bool visible);

  std::int64_t MinValue() const { return min_; }
  std::int64_t MaxValue() const { return max_; }
  std::int64_t Progress() const { return progress_; }
  // ((Progress - MinValue) * 100) div (MaxValue - MinValue), 0 for an empty range.
  int PercentDone() const;

  // Clamped into the range; repaints at once only when the shown percentage changes.
  void SetProgress(std::int64_t value);
  // Lowers Progress to the new maximum if needed; repaints at once when the maximum changed.
  void SetMaxValue(std::int64_t value);
  void Describe(ElementView& view) const override;

  Color ForeColor{73, 73, 73};
  Color BackColor{174, 0, 0};

 private:
  std::int64_t min_ = 0;
  std::int64_t max_ = 100;
  std::int64_t progress_ = 0;
};

}  // namespace qf
