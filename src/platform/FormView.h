#pragma once
// What the window that shows a form needs of it: its elements as they are to be painted, who is
// under the mouse, and where a click goes. The form (the toolkit's TForm) implements it; the
// Win32 window host and painter see nothing else of the form.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FormHost.h"
#include "platform/Geometry.h"

namespace qf {

enum class Cursor { Arrow, HandPoint };
enum class ControlKind { Background, Image, Gauge, Label };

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
  std::string caption;                        // Label
  int percent = 0;                            // Gauge: the percentage shown
  Color fore, back;                           // Gauge: filled and unfilled colours
};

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
};

}  // namespace qf
