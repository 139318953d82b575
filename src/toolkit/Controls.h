#pragma once
// Windowless elements of a form, as the window toolkit offered them: picture buttons, labels,
// the gauge and the shaped background. The form owns them in stacking order, paints them from
// the bottom up and asks them from the top down which one is under the mouse.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Ui.h"
#include "toolkit/FormHost.h"
#include "toolkit/Geometry.h"

namespace qf {

class TForm;

enum class Cursor { Arrow, HandPoint };
enum class ControlKind { Background, Image, Gauge, Label };
// The keys the form answers; everything else is left to the system.
enum class Key { Tab, Enter, Space, Escape };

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

enum class PictureId : std::uint8_t {
  Background,
  Instalar, InstalarGris,
  Desinstalar, DesinstalarGris,
  Salir, SalirGris,
};

// A picture drawn opaque at its natural size; the element's size is the picture's.
class TImage : public TControl {
 public:
  TImage(TForm& owner, std::string name, PictureId picture, Rect bounds, bool visible, bool enabled,
         ControlKind kind = ControlKind::Image);
  PictureId Picture() const { return picture_; }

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

  Color ForeColor{73, 73, 73};
  Color BackColor{174, 0, 0};

 private:
  std::int64_t min_ = 0;
  std::int64_t max_ = 100;
  std::int64_t progress_ = 0;
};

class TForm {
 public:
  TForm(FormHost& host, Ui& ui, int clientWidth, int clientHeight);
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  FormHost& Host() { return host_; }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  Rect ClientRect() const { return {0, 0, width_, height_}; }

  // In stacking order, bottom first.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The topmost visible, enabled element under the point, or null.
  TControl* ControlAt(int x, int y) const;
  // Paints the whole window at once.
  void RepaintAll() { host_.RepaintNow(ClientRect()); }
  void Close() { host_.Close(); }

  // Runs the element's click handler. An error escaping it goes to the default error report,
  // and the window stays as the handler left it.
  void Click(TControl& control);
  // Runs any handler of the form the same way.
  void RunGuarded(const std::function<void()>& handler);

  // --- Keyboard ---
  // The live picture buttons (visible, enabled, with a click handler) in stacking order: the
  // tab order. Empty while a sequence runs.
  std::vector<TControl*> TabOrder() const;
  // The button with the focus: the one last given it while it is live, else the first of the tab
  // order; null while no button is live. So the focus follows a look's change to the button that
  // takes the place, and comes back once a sequence ends.
  TControl* Focused() const;
  void SetFocus(TControl& control);
  // Tab and Shift+Tab move the focus round the tab order; Enter and Space click the focused
  // button, through Click as a mouse click does; Esc clicks `cancelControl` when it is live.
  // Any of them makes the focus mark show. Gives false when the key did nothing.
  bool KeyDown(Key key, bool shift = false);
  // The button Esc presses (Exit), or null.
  TControl* cancelControl = nullptr;

  // The focus mark: a gold outline one pixel outside the focused button. It shows while the
  // window has the keyboard focus, and either the system always shows keyboard cues or the
  // keyboard has been used in this window (as the system's own buttons do).
  void SetWindowFocused(bool focused);
  void SetKeyboardCuesAlways(bool always);
  // The focused button while its mark shows, else null.
  const TControl* FocusMarkOn() const;
  // Where the mark of a button is drawn.
  static Rect FocusMarkRect(const TControl& control);

  // Tells the window that the element changed in a way a screen reader speaks.
  void Announce(const TControl& control, ElementChange change);

 private:
  friend class TControl;
  void Register(TControl& control) { controls_.push_back(&control); }
  bool IsLive(const TControl& control) const;
  // After any change of the elements: marks the old and the new focus mark for painting when
  // the mark moved, came or went.
  void FocusMayHaveMoved();

  FormHost& host_;
  Ui& ui_;
  int width_;
  int height_;
  std::vector<TControl*> controls_;
  TControl* focused_ = nullptr;
  bool windowFocused_ = false;
  bool cuesAlways_ = false;
  bool keyboardUsed_ = false;
  // The mark as last marked for painting: on which button, where.
  const TControl* markOn_ = nullptr;
  Rect markRect_;
  // The focus as last told to screen readers; null while the window has no keyboard focus.
  const TControl* announcedFocus_ = nullptr;
};

}  // namespace qf
