#include "setup/record/InstallationRecord.h"

#include <algorithm>
#include <limits>

#include "setup/texts/Settings.h"
#include "setup/texts/Version.h"
#include "toolkit/ScopeGuard.h"

namespace qf {

namespace {

// Settings shows the size in KB; what does not fit a DWORD is shown as the most it can say.
std::uint32_t Kilobytes(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  const std::uint64_t kb = (static_cast<std::uint64_t>(bytes) + 1023) / 1024;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

RecordState InstallationRecord::State() {
  registry_.SetRootKey(record::kRoot);
  if (!registry_.OpenKey(record::kGameKey, false)) return RecordState::kAbsent;
  const ScopeExit close([this] { registry_.CloseKey(); });
  try {
    return registry_.ReadBool("Installed") ? RecordState::kInstalled : RecordState::kUnderWay;
  } catch (...) {
    return RecordState::kDamaged;  // missing, or not a number
  }
}

std::string InstallationRecord::GameFolder() {
  registry_.SetRootKey(record::kRoot);
  if (!registry_.OpenKey(record::kGameKey, false)) return {};
  const ScopeExit close([this] { registry_.CloseKey(); });
  try {
    return registry_.ReadString("Path");
  } catch (...) {
    return {};  // not a text: no folder to compare with
  }
}

std::optional<RecordedFolders> InstallationRecord::Folders() {
  registry_.SetRootKey(record::kRoot);
  if (!registry_.OpenKey(record::kGameKey, false)) return std::nullopt;
  const ScopeExit close([this] { registry_.CloseKey(); });
  RecordedFolders folders;
  folders.game = registry_.ReadString("Path");
  folders.menu = registry_.ReadString("ProgramPath");
  return folders;
}

void InstallationRecord::MarkNotInstalled() {
  registry_.SetRootKey(record::kRoot);
  // The open's result is not looked at: with no key open the write raises.
  registry_.OpenKey(record::kGameKey, true);
  const ScopeExit close([this] { registry_.CloseKey(); });
  registry_.WriteBool("Installed", false);
}

void InstallationRecord::RecordInstallation(const Installation& installation, Clock& clock) {
  registry_.SetRootKey(record::kRoot);
  const ScopeExit close([this] { registry_.CloseKey(); });
  registry_.OpenKey(record::kMakerKey, true);
  registry_.WriteString("Path", installation.makerFolder);
  registry_.WriteString("Date", clock.ShortDateText());
  registry_.CloseKey();

  registry_.OpenKey(record::kGameKey, true);
  registry_.WriteBool("Installed", true);
  registry_.WriteString("Path", installation.gameFolder);
  registry_.WriteString("ProgramPath", installation.menuFolder);
  registry_.WriteString("Date", clock.ShortDateText());
}

void InstallationRecord::WriteSettingsEntry(const std::string& gameFolder, const std::string& setupCopy,
                                            std::int64_t unpackedBytes, const std::string& dateStamp) {
  registry_.SetRootKey(record::kRoot);
  registry_.OpenKey(record::kSettingsEntry, true);
  const ScopeExit close([this] { registry_.CloseKey(); });
  registry_.WriteString("DisplayName", "Quillfen");
  registry_.WriteString("Publisher", "Tarnwick");
  registry_.WriteString("DisplayVersion", QF_VERSION_TEXT);
  registry_.WriteString("DisplayIcon", gameFolder + "\\quillfen.exe");
  registry_.WriteString("InstallLocation", gameFolder);
  registry_.WriteString("InstallDate", dateStamp);
  registry_.WriteInteger("EstimatedSize", Kilobytes(unpackedBytes));
  registry_.WriteString("URLInfoAbout", kMakerSiteUrl);
  registry_.WriteInteger("NoModify", 1);
  registry_.WriteInteger("NoRepair", 1);
  registry_.WriteString("UninstallString", "\"" + setupCopy + "\"");
}

InstallationRecord::Forgotten InstallationRecord::Forget() {
  // The Settings entry first: its copy went with the game's folder, and a run that stops between
  // the two leaves the game key, which offers the uninstall again, not an entry naming no program.
  const bool settingsEntry = ForgetSettingsEntry();
  registry_.SetRootKey(record::kRoot);
  const bool gameKey = registry_.DeleteKey(record::kGameKey);
  return {gameKey, settingsEntry};
}

bool InstallationRecord::ForgetSettingsEntry() {
  registry_.SetRootKey(record::kRoot);
  return registry_.DeleteKey(record::kSettingsEntry);
}

std::string RecordedGameFolder(RegistryApi& api) {
  TRegistry registry(api);
  return InstallationRecord(registry).GameFolder();
}

}  // namespace qf
