#include "setup/record/UninstallEntry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/PathText.h"
#include "setup/texts/LogTexts.h"

namespace qf {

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

void RegisterWithSettings(Platform& platform, InstallationRecord& record, const std::string& installFolder,
                          std::int64_t unpackedBytes) {
  const std::string copy = installFolder + "\\" + kSetupCopyName;
  if (!CopyWholeFile(platform.files, platform.exeFileName, copy)) {
    platform.log.Write(logtexts::CopyForSettingsFailed(copy));
    return;
  }
  record.WriteSettingsEntry(installFolder, copy, unpackedBytes, platform.clock.DateStamp());
  platform.log.Write(logtexts::CopiedForSettings(copy, record::kSettingsEntry));
}

bool DeleteUninstallEntry(TRegistry& registry) { return InstallationRecord(registry).ForgetSettingsEntry(); }

}  // namespace qf
