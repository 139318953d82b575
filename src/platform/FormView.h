#pragma once
// What the window that shows a form needs of it: its elements as they are to be painted, who is
// under the mouse, and where a click goes. The form (the toolkit's TForm) implements it; the
// Win32 window host and painter see nothing else of the form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FormHost.h"
#include "platform/Geometry.h"

namespace qf {

enum class Cursor { Arrow, HandPoint };
enum class ControlKind { Background, Image, Gauge, Label };
// Where a label's text sits in its box. The same at 96 dpi, where the box is the text; at another
// scale the box may be a pixel taller, and the text keeps to the edge that the layout anchors.
enum class TextLayout { Top, Bottom };

enum class PictureId : std::uint8_t {
  Background,
  Instalar,
  InstalarGris,
  Desinstalar,
  DesinstalarGris,
  Salir,
  SalirGris,
};

// One element as the painter draws it. Only the fields of its kind mean anything.
struct ElementView {
  ControlKind kind = ControlKind::Image;
  Rect bounds;
  bool visible = false;
  bool enabled = false;
  PictureId picture = PictureId::Background;  // Background, Image
  FontKind font = FontKind::Form;             // Label
  TextLayout layout = TextLayout::Top;        // Label
  std::string caption;                        // Label
  int percent = 0;                            // Gauge: the percentage shown
  Color fore, back;                           // Gauge: filled and unfilled colours
};

// The keys the form answers; everything else is left to the system.
enum class Key { Tab, Enter, Space, Escape };

enum class AccessibleRole { PushButton, ProgressBar, StaticText };

// One element as a screen reader is to see it.
struct AccessibleElement {
  std::size_t index = 0;  // in the stacking order
  // 1, 2, ...: the element's child id, stable for the window's life.
  int childId = 0;
  AccessibleRole role = AccessibleRole::StaticText;
  std::string name;   // UTF-8: a button's text, a label's shown text
  std::string value;  // the gauge's percentage as it is drawn, "37%"; empty otherwise
  bool invisible = false;
  bool unavailable = false;  // a greyed button: disabled, or without a click handler
  bool focusable = false;    // a live button
  bool focused = false;      // the form's focused button
  std::string action;        // UTF-8: a live button's default action; empty: it offers none
  Rect bounds;               // client coordinates
};

// Where the focus mark of an element with these bounds is drawn: one pixel outside it.
inline Rect FocusMarkRect(const Rect& bounds) {
  return {bounds.left - 1, bounds.top - 1, bounds.width + 2, bounds.height + 2};
}

class FormView {
 public:
  // Element indices run in stacking order, bottom first.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  virtual ~FormView() = default;
  virtual Size ClientSize() const = 0;
  virtual std::size_t ElementCount() const = 0;
  virtual ElementView Element(std::size_t index) const = 0;
  // The topmost visible, enabled element under the point, or kNone.
  virtual std::size_t ElementAt(int x, int y) const = 0;
  // The pointer over the element.
  virtual Cursor CursorOf(std::size_t index) const = 0;
  // A press and release over the same element: runs its click handler, whose errors the form
  // reports itself.
  virtual void ClickElement(std::size_t index) = 0;
  // A sequence runs: a close by the user is ignored and a log-off is asked to wait.
  virtual bool Busy() const = 0;
  // The user asks the window to close (Alt+F4, the system menu, the taskbar): ignored while busy,
  // otherwise the same as Exit. True when the window closes.
  virtual bool CloseRequested() = 0;

  // The keyboard: Tab and Shift+Tab move the focus among the live buttons, Enter and Space press
  // the focused one, Esc the form's cancel button. Gives false when the key did nothing.
  virtual bool KeyDown(Key key, bool shift) = 0;
  // A press on an element gives it the focus when it can take it.
  virtual void FocusElement(std::size_t index) = 0;
  // Whether the window has the keyboard focus, and whether the system always shows keyboard cues.
  virtual void SetWindowFocused(bool focused) = 0;
  virtual void SetKeyboardCuesAlways(bool always) = 0;
  // The element the focus mark is drawn round (see FocusMarkRect), or kNone.
  virtual std::size_t FocusMarkElement() const = 0;

  // The window's fonts changed (a new dpi): every label measures its text again, keeping its top,
  // or its bottom when its text keeps to the bottom.
  virtual void FontsChanged() = 0;

  // Every element but the background (the window itself), child id 1 first.
  virtual std::vector<AccessibleElement> AccessibleElements() const = 0;
};

}  // namespace qf
