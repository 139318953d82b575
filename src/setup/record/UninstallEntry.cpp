#include "setup/record/UninstallEntry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/PathText.h"
#include "setup/texts/LogTexts.h"

namespace qf {

bool CopyInto(FileSystem& files, InputFile& input, const std::string& to) {
  auto output = files.CreateForWrite(to);
  if (!output) return false;
  constexpr std::uint64_t kChunk = 256 * 1024;
  std::vector<std::uint8_t> buffer;
  bool ok = true;
  for (std::uint64_t offset = 0; ok && offset < input.Size(); offset += kChunk) {
    const auto count = static_cast<std::size_t>(std::min(kChunk, input.Size() - offset));
    buffer.resize(count);
    ok = input.ReadAt(offset, buffer.data(), count) && output->Write(buffer.data(), count);
  }
  ok = output->Close() && ok;
  output.reset();
  if (!ok) files.RemoveFile(to);
  return ok;
}

bool CopyWholeFile(FileSystem& files, const std::string& from, const std::string& to) {
  if (SamePath(from, to)) return true;
  const auto input = files.OpenForRead(from);
  return input && CopyInto(files, *input, to);
}

void RegisterWithSettings(Platform& platform, InstallationRecord& record, const std::string& installFolder,
                          std::int64_t unpackedBytes) {
  const std::string copy = installFolder + "\\" + kSetupCopyName;
  // Read from the file held since the start, never by its name: another program may have renamed
  // the running file and put its own at that name meanwhile.
  if (SamePath(platform.exeFileName, copy)) {
    // This very file (a run from the game's folder): no copy, the entry names it as it is.
  } else if (platform.ownProgram == nullptr) {
    platform.log.Write(logtexts::CopyForSettingsWithoutProgram(copy));
    return;
  } else if (!CopyInto(platform.files, *platform.ownProgram, copy)) {
    platform.log.Write(logtexts::CopyForSettingsFailed(copy));
    return;
  }
  record.WriteSettingsEntry(installFolder, copy, unpackedBytes, platform.clock.DateStamp());
  platform.log.Write(logtexts::CopiedForSettings(copy, record::kSettingsEntry));
}

bool DeleteUninstallEntry(TRegistry& registry) { return InstallationRecord(registry).ForgetSettingsEntry(); }

}  // namespace qf
