#pragma once
// Two entries of an archive that Windows would take for one name ("evil-case.txt" and
// "Evil-Case.txt", or "notes.txt" and "notes.txt."): extracted, the second would silently replace
// the first, or meet it as a folder. The maker's packer refuses such a folder, and so does the
// install, before anything is replaced.

#include <cstddef>

#include "toolkit/zip/ZipDirectory.h"

namespace qf {

// The index of the first entry whose file takes a name an earlier entry's file takes, or that one
// of the folders on its way or its own folder makes a file of, or the other way round, as Windows
// compares names (SamePathKey); the archive's size when there is none. Two entries of one folder
// are no clash; an entry whose name is refused (MapEntryName) is left to the extraction to tell.
std::size_t FirstEntryNamedAsAnother(const ZipArchive& archive);

}  // namespace qf
