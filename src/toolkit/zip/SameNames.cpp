#include "toolkit/zip/SameNames.h"

#include <string>
#include <unordered_set>

#include "toolkit/zip/EntryName.h"

namespace qf {

std::size_t FirstEntryNamedAsAnother(const ZipArchive& archive) {
  std::unordered_set<std::string> files;
  std::unordered_set<std::string> folders;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const ZipEntry& entry = archive.entries[i];
    EntryPath path;
    if (!MapEntryName(entry.name, path) || path.relative.empty()) continue;
    const std::string key = SamePathKey(path.relative);
    const bool folder = path.folder || entry.folderAttribute;
    // The folders on the way, each the key up to a separator.
    for (std::size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1)) {
      const std::string above = key.substr(0, at);
      if (files.count(above) != 0) return i;
      folders.insert(above);
    }
    if (folder) {
      if (files.count(key) != 0) return i;
      folders.insert(key);
    } else {
      if (files.count(key) != 0 || folders.count(key) != 0) return i;
      files.insert(key);
    }
  }
  return archive.entries.size();
}

}  // namespace qf
