#include "setup/record/RecordBeforeMark.h"

#include <string>

#include "setup/record/InstallationRecord.h"

namespace qf {

namespace {

// The record's key paths as the port takes them: from the root, without the leading "\".
std::string FromRoot(const char* path) { return std::string(path).substr(path[0] == '\\' ? 1 : 0); }

bool KeyThere(RegistryApi& registry, const std::string& path) {
  RegKey key = 0;
  if (registry.OpenKey(record::kRoot, path, key) != kErrorSuccess) return false;
  registry.CloseKey(key);
  return true;
}

}  // namespace

RecordBeforeMark ReadRecordBeforeMark(RegistryApi& registry) {
  RecordBeforeMark before;
  before.makerKey = KeyThere(registry, FromRoot(record::kMakerKey));
  RegKey key = 0;
  if (registry.OpenKey(record::kRoot, FromRoot(record::kGameKey), key) != kErrorSuccess) return before;
  before.gameKey = true;
  before.installed = registry.QueryValue(key, "Installed", before.type, before.data) == kErrorSuccess;
  registry.CloseKey(key);
  return before;
}

bool PutBackRecord(RegistryApi& registry, const RecordBeforeMark& before) {
  const std::string gameKey = FromRoot(record::kGameKey);
  if (!before.gameKey) {
    // The mark made the key (and perhaps the maker key): they go again, with what the mark wrote.
    const bool gone = registry.DeleteKey(record::kRoot, gameKey) == kErrorSuccess;
    if (!before.makerKey && gone)
      return registry.DeleteKey(record::kRoot, FromRoot(record::kMakerKey)) == kErrorSuccess;
    return gone;
  }
  RegKey key = 0;
  if (registry.OpenKey(record::kRoot, gameKey, key) != kErrorSuccess) return false;
  const long status = before.installed ? registry.SetValue(key, "Installed", before.type, before.data)
                                       : registry.DeleteValue(key, "Installed");
  registry.CloseKey(key);
  return status == kErrorSuccess;
}

}  // namespace qf
