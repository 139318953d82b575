#pragma once
// The form as a screen reader is to see it (AccessibleElement, platform/FormView.h): every element
// but the background, in stacking order, each with a role, a name, a value and its states. The
// window host answers the system's accessibility queries from this.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/FormView.h"
#include "toolkit/TForm.h"

namespace qf {

// The elements of the form, child id 1 first. The background is not one: it is the window itself.
std::vector<AccessibleElement> AccessibleElements(const TForm& form);

// The child id of the element at `index` of the form's stacking order, 0 when it has none.
int AccessibleChildId(const TForm& form, std::size_t index);

// A label's text as shown: "&x" shows x (underlined), "&&" shows one "&".
std::string ShownText(const std::string& caption);

}  // namespace qf
