#pragma once
// The installer's plain routines: path and folder helpers, and shortcut creation.
// None of them raises; each Part of the program looks only at the results it needs.

#include <string>

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ShellLinks.h"
#include "platform/Ui.h"

namespace qf {

// The n-th character from the right (1 = the last), or '\0' when there is none.
char CharFromRight(const std::string& text, int n);

// Replaces each %NAME% by the variable's value (not expanded again); a missing variable and "%%"
// give nothing; an unclosed reference at the end is dropped with its "%".
std::string ExpandEnvRefs(Environment& environment, const std::string& source);

// Deletes a folder tree. Refuses "", a bare drive ("C:") and any path ending in "\".
// Each file it cannot delete is reported ("No puedo borrar el fichero " + name) and left.
void DeleteFolder(FileSystem& files, Ui& ui, const std::string& folder);

// Creates the folder and every missing folder above it; true when it exists at the end.
bool CreateFolderPath(FileSystem& files, const std::string& folder);

// Writes a shell link (or, for a web address, an Internet Shortcut with ".url" in place of
// ".lnk"). False when the object cannot be made, has no file interface, or cannot be saved.
bool CreateShortcut(ShellLinks& links, const std::string& workingFolder, const std::string& target,
                    const std::string& linkFile, const std::string& description);

}  // namespace qf
