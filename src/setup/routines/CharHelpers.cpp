#include "setup/routines/Routines.h"

namespace qf {

char CharFromRight(const std::string& text, int n) {
  if (n < 1 || static_cast<std::size_t>(n) > text.size()) return '\0';
  return text[text.size() - static_cast<std::size_t>(n)];
}

}  // namespace qf
