#include "setup/UninstallEntry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/PathText.h"
#include "setup/LogTexts.h"
#include "setup/RecordKeys.h"
#include "setup/Settings.h"
#include "setup/Version.h"

namespace qf {

namespace {

// Settings shows the size in KB; what does not fit a DWORD is shown as the most it can say.
std::uint32_t Kilobytes(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  const std::uint64_t kb = (static_cast<std::uint64_t>(bytes) + 1023) / 1024;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

bool CopyWholeFile(FileSystem& files, const std::string& from, const std::string& to) {
  if (SamePath(from, to)) return true;
  const auto input = files.OpenForRead(from);
  if (!input) return false;
  auto output = files.CreateForWrite(to);
  if (!output) return false;
  constexpr std::uint64_t kChunk = 256 * 1024;
  std::vector<std::uint8_t> buffer;
  bool ok = true;
  for (std::uint64_t offset = 0; ok && offset < input->Size(); offset += kChunk) {
    const auto count = static_cast<std::size_t>(std::min(kChunk, input->Size() - offset));
    buffer.resize(count);
    ok = input->ReadAt(offset, buffer.data(), count) && output->Write(buffer.data(), count);
  }
  ok = output->Close() && ok;
  output.reset();
  if (!ok) files.RemoveFile(to);
  return ok;
}

void WriteUninstallEntry(TRegistry& registry, const std::string& installFolder, std::int64_t unpackedBytes,
                         const std::string& dateStamp) {
  registry.SetRootKey(kGameKeyRoot);
  // A refused write leaves the key open; the accessor's release closes it, as in the install.
  registry.OpenKey(keys::kUninstall, true);
  registry.WriteString("DisplayName", "Quillfen");
  registry.WriteString("Publisher", "Tarnwick");
  registry.WriteString("DisplayVersion", QF_VERSION_TEXT);
  registry.WriteString("DisplayIcon", installFolder + "\\quillfen.exe");
  registry.WriteString("InstallLocation", installFolder);
  registry.WriteString("InstallDate", dateStamp);
  registry.WriteInteger("EstimatedSize", Kilobytes(unpackedBytes));
  registry.WriteString("URLInfoAbout", kMakerSiteUrl);
  registry.WriteInteger("NoModify", 1);
  registry.WriteInteger("NoRepair", 1);
  // Last: an entry without it is not listed, so a write refused half-way lists nothing.
  registry.WriteString("UninstallString", "\"" + installFolder + "\\" + kSetupCopyName + "\"");
  registry.CloseKey();
}

void RegisterWithSettings(Platform& platform, TRegistry& registry, const std::string& installFolder,
                          std::int64_t unpackedBytes) {
  const std::string copy = installFolder + "\\" + kSetupCopyName;
  if (!CopyWholeFile(platform.files, platform.exeFileName, copy)) {
    platform.log.Write(logtexts::CopyForSettingsFailed(copy));
    return;
  }
  WriteUninstallEntry(registry, installFolder, unpackedBytes, platform.clock.DateStamp());
  platform.log.Write(logtexts::CopiedForSettings(copy, keys::kUninstall));
}

bool DeleteUninstallEntry(TRegistry& registry) {
  registry.SetRootKey(kGameKeyRoot);
  return registry.DeleteKey(keys::kUninstall);
}

}  // namespace qf
