#pragma once
// The installation record, the installer's only persisted state: the game key, the maker key above
// it, and the game's entry in Settings › Apps (its Uninstall key). This is the one place that reads
// or writes them, and the one place that chooses where they live. Each step goes through the
// sequence's own accessor and leaves no key open when it returns or raises; a refused write raises
// "Failed to set data for '<name>'" as the accessor's writes do.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/RegistryApi.h"
#include "toolkit/TRegistry.h"

namespace qf {

namespace record {

// HKEY_LOCAL_MACHINE in its 32-bit view, where every 32-bit install of the game has kept its
// record, so that the i686 and the x86_64 builds read and write the same one. The entry in
// Settings › Apps lives in the same view, beside the game's record.
inline constexpr RegKey kRoot = kHkeyLocalMachine32;

inline constexpr const char* kGameKey = "\\SOFTWARE\\Tarnwick\\Quillfen";
inline constexpr const char* kMakerKey = "\\SOFTWARE\\Tarnwick";
inline constexpr const char* kSettingsEntry =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen";

}  // namespace record

// What the record says at start-up.
enum class RecordState {
  kAbsent,     // no game key, or one that cannot be opened with full access
  kUnderWay,   // "Installed" is 0: an install started and did not finish
  kInstalled,  // "Installed" is any other number
  kDamaged,    // "Installed" is missing or no number
};

// The folders an install recorded. A missing value is empty text.
struct RecordedFolders {
  std::string game;  // "Path"
  std::string menu;  // "ProgramPath"
};

// What a finished install records.
struct Installation {
  std::string makerFolder;  // the maker key's "Path"
  std::string gameFolder;   // the game key's "Path"
  std::string menuFolder;   // the game key's "ProgramPath"
};

class InstallationRecord {
 public:
  explicit InstallationRecord(TRegistry& registry) : registry_(registry) {}

  // Opens the game key and reads "Installed".
  RecordState State();
  // The game's folder ("Path"); empty when there is no game key or the value is no text.
  std::string GameFolder();
  // "Path", then "ProgramPath"; nothing when the game key does not open. Raises
  // "Invalid data type for '<name>'" when a value is no text.
  std::optional<RecordedFolders> Folders();

  // "Installed" = 0, the game key made when it is missing: from here an interrupted install
  // leaves the record saying that the game is not installed.
  void MarkNotInstalled();
  // The maker key's "Path" and "Date", then the game key's "Installed" = 1, "Path", "ProgramPath"
  // and "Date", in that order; each date is asked of the clock at its own write.
  void RecordInstallation(const Installation& installation, Clock& clock);
  // The entry in Settings › Apps naming the installer's copy `setupCopy` in the game's folder, its
  // "UninstallString" written last: an entry without it is not listed, so a write refused half-way
  // lists nothing.
  void WriteSettingsEntry(const std::string& gameFolder, const std::string& setupCopy,
                          std::int64_t unpackedBytes, const std::string& dateStamp);

  struct Forgotten {
    bool gameKey;        // the game key and all below it are gone
    bool settingsEntry;  // so is the entry (false also when there was none)
  };
  // Deletes the game key, then the entry in Settings › Apps. The maker key stays.
  Forgotten Forget();
  // The entry alone; false when it was not there or cannot be deleted.
  bool ForgetSettingsEntry();

 private:
  TRegistry& registry_;
};

// The game's folder as the record names it, read with an accessor of its own (the hand-over
// compares the running program's folder with it before any window exists).
std::string RecordedGameFolder(RegistryApi& registry);

}  // namespace qf
