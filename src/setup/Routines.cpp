#include "setup/Routines.h"

namespace qf {

char CharFromRight(const std::string&, int) { return '\0'; }
char CharAt(const std::string&, int) { return '\0'; }
std::string ExpandEnvRefs(Environment&, const std::string& source) { return source; }
void DeleteFolder(FileSystem&, Ui&, const std::string&) {}
bool CreateFolderPath(FileSystem&, const std::string&) { return false; }
bool CreateShortcut(ShellLinks&, const std::string&, const std::string&, const std::string&, const std::string&) {
  return false;
}

}  // namespace qf
