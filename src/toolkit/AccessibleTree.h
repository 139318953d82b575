#pragma once
// The form as a screen reader is to see it: every element but the background, in stacking order,
// each with a role, a name, a value and its states. The window host answers the system's
// accessibility queries from this and raises the system's events when it changes.

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/Controls.h"

namespace qf {

enum class AccessibleRole { PushButton, ProgressBar, StaticText };

struct AccessibleElement {
  // 1, 2, ...: the element's child id, stable for the window's life.
  int childId = 0;
  std::size_t index = 0;  // in the form's stacking order
  AccessibleRole role = AccessibleRole::StaticText;
  std::string name;   // UTF-8: a button's text, a label's shown text
  std::string value;  // the gauge's percentage as it is drawn, "37%"; empty otherwise
  bool invisible = false;
  bool unavailable = false;  // a greyed button: disabled, or without a click handler
  bool focusable = false;    // a live button
  bool focused = false;      // the form's focused button
  Rect bounds;               // client coordinates
};

// The elements of the form, child id 1 first. The background is not one: it is the window itself.
std::vector<AccessibleElement> AccessibleElements(const TForm& form);

// The child id of the element at `index` of the form's stacking order, 0 when it has none.
int AccessibleChildId(const TForm& form, std::size_t index);

// A label's text as shown: "&x" shows x (underlined), "&&" shows one "&".
std::string ShownText(const std::string& caption);

}  // namespace qf
