#pragma once
// What a form needs of the real window that shows it. The Win32 window host implements it;
// the native tests use a recording fake.

#include <cstddef>
#include <string>

#include "platform/Geometry.h"

namespace qf {

enum class FontKind {
  Form,        // "MS Sans Serif", -11, regular: the window's font, used by the gauge
  LabelInfo,   // the same, black: the small status line
  LabelStage,  // the same, bold: the stage line
};

// What a screen reader is told of an element.
enum class ElementChange { Shown, Hidden, Text, Value, Focus };

class FormHost {
 public:
  virtual ~FormHost() = default;
  // Marks the area for painting; it shows when window messages next run.
  virtual void Invalidate(const Rect& area) = 0;
  // Paints the area before returning, without dispatching any input.
  virtual void RepaintNow(const Rect& area) = 0;
  // Closes the window; the message loop ends once the current handler returns.
  virtual void Close() = 0;
  // A sequence has started (`reason` is shown by the system if the user logs off meanwhile) or, with
  // empty text, ended. A host without a real window has nothing to tell.
  virtual void SetBusyReason(const std::string& /*reason*/) {}
  // Size of a one-line text in the font, with the ampersand-prefix rule applied.
  virtual Size TextExtent(FontKind font, const std::string& text) = 0;
  // The element at `index` of the stacking order changed in a way a screen reader speaks: it
  // was shown or hidden, its text or value changed, or it took the focus.
  virtual void ElementChanged(std::size_t index, ElementChange change) = 0;
};

}  // namespace qf
