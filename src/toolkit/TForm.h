#pragma once
// The form: owns its windowless elements (Controls.h) in stacking order, which the window paints
// from the bottom up and asks from the top down which one is under the mouse. It is the FormView
// that the window host shows, and it runs every handler so that no error reaches the window.

#include <cstddef>
#include <functional>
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

  // FormView, for the window that shows the form.
  Size ClientSize() const override { return {width_, height_}; }
  std::size_t ElementCount() const override { return controls_.size(); }
  ElementView Element(std::size_t index) const override;
  std::size_t ElementAt(int x, int y) const override;
  Cursor CursorOf(std::size_t index) const override;
  void ClickElement(std::size_t index) override;

 private:
  friend class TControl;
  void Register(TControl& control) { controls_.push_back(&control); }

  FormHost& host_;
  Ui& ui_;
  int width_;
  int height_;
  std::vector<TControl*> controls_;
};

}  // namespace qf
