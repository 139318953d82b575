#include "platform/ExtendedPath.h"

#include "platform/PathText.h"

namespace qf {

std::string ExtendedLengthPath(std::string_view fullPath) {
  if (!IsAbsolutePath(fullPath)) return std::string(fullPath);  // device paths are not absolute ones
  if (fullPath[0] == '\\') return "\\\\?\\UNC\\" + std::string(fullPath.substr(2));
  return "\\\\?\\" + std::string(fullPath);
}

}  // namespace qf
