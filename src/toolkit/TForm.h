#pragma once
// The form: owns its windowless elements (Controls.h) in stacking order, which the window paints
// from the bottom up and asks from the top down which one is under the mouse. It is the FormView
// that the window host shows, and it runs every handler so that no error reaches the window.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/FormHost.h"
#include "platform/FormView.h"
#include "platform/Geometry.h"
#include "platform/Ui.h"
#include "toolkit/Controls.h"

namespace qf {

class TForm : public FormView {
 public:
  TForm(FormHost& host, Ui& ui, int clientWidth, int clientHeight);
  ~TForm() override = default;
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

  // While a sequence runs, the user cannot close the window and a log-off or shut-down is asked to
  // wait; `reason` is what the system shows meanwhile. Empty text: idle again.
  void SetBusyReason(const std::string& reason);
  const std::string& BusyReason() const { return busyReason_; }

  // FormView, for the window that shows the form.
  Size ClientSize() const override { return {width_, height_}; }
  std::size_t ElementCount() const override { return controls_.size(); }
  ElementView Element(std::size_t index) const override;
  std::size_t ElementAt(int x, int y) const override;
  Cursor CursorOf(std::size_t index) const override;
  void ClickElement(std::size_t index) override;
  bool Busy() const override { return !busyReason_.empty(); }
  bool CloseRequested() override;
  bool KeyDown(Key key, bool shift = false) override;
  void FocusElement(std::size_t index) override;
  void SetWindowFocused(bool focused) override;
  void SetKeyboardCuesAlways(bool always) override;
  std::size_t FocusMarkElement() const override;
  std::vector<AccessibleElement> AccessibleElements() const override;
  void FontsChanged() override;

  // --- Keyboard ---
  // The live picture buttons (visible, enabled, with a click handler) in stacking order: the
  // tab order. Empty while a sequence runs.
  std::vector<TControl*> TabOrder() const;
  // The button with the focus: the one last given it while it is live, else the first of the tab
  // order; null while no button is live. So the focus follows a look's change to the button that
  // takes the place, and comes back once a sequence ends.
  TControl* Focused() const;
  void SetFocus(TControl& control);
  // KeyDown: Tab and Shift+Tab move the focus round the tab order; Enter and Space click the
  // focused button, through Click as a mouse click does; Esc clicks `cancelControl` when it is
  // live. Any of them makes the focus mark show.
  // The button Esc presses (Exit), or null.
  TControl* cancelControl = nullptr;
  // What a screen reader calls a live picture button's default action; empty: none is offered.
  std::string accessiblePressAction;

  // The focus mark: a gold outline one pixel outside the focused button. It shows while the
  // window has the keyboard focus, and either the system always shows keyboard cues or the
  // keyboard has been used in this window (as the system's own buttons do).
  // The focused button while its mark shows, else null.
  const TControl* FocusMarkOn() const;

  // Tells the window that the element changed in a way a screen reader speaks.
  void Announce(const TControl& control, ElementChange change);

 private:
  friend class TControl;
  void Register(TControl& control) { controls_.push_back(&control); }
  bool IsLive(const TControl& control) const;
  std::size_t IndexOf(const TControl* control) const;
  // After any change of the elements: marks the old and the new focus mark for painting when
  // the mark moved, came or went, and tells readers of a new focus.
  void FocusMayHaveMoved();

  FormHost& host_;
  Ui& ui_;
  int width_;
  int height_;
  std::vector<TControl*> controls_;
  std::string busyReason_;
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
