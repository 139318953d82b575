#include "setup/start/HandOverCopy.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/NewName.h"
#include "setup/record/UninstallEntry.h"

namespace qf {

namespace {

constexpr std::size_t kCopyChunk = 1u << 20;

enum class Copied { kDone, kNameTaken, kFailed };

// Writes the program into a new file of the held folder; its id is what the later hold must find.
Copied WriteCopy(FileSystem& files, const std::string& from, HeldFolder& folder, FileId& id) {
  auto in = files.OpenForRead(from);
  if (!in) return Copied::kFailed;
  WriteFailure failure = WriteFailure::kNone;
  auto out = folder.CreateNewFile(kSetupCopyName, failure);
  if (!out) return Copied::kNameTaken;
  const auto written = out->Id();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(in->Size(), kCopyChunk)));
  bool ok = written.has_value();
  for (std::uint64_t offset = 0; ok && offset < in->Size(); offset += buffer.size()) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), in->Size() - offset));
    ok = in->ReadAt(offset, buffer.data(), count) && out->Write(buffer.data(), count);
  }
  ok = out->Close() && ok;
  if (!ok) {
    folder.RemoveFile(kSetupCopyName);
    return Copied::kFailed;
  }
  id = *written;
  return Copied::kDone;
}

}  // namespace

HandOver StartTemporaryCopy(FileSystem& files, const std::string& exeFileName,
                            const std::string& userTempFolder, FileSystem::NewFolderAccess access,
                            const std::function<std::string()>& nextFolderName,
                            const std::function<bool(const std::string&, const std::string&)>& start) {
  HandOver handOver;
  std::string temp = userTempFolder;
  while (!temp.empty() && (temp.back() == '\\' || temp.back() == '/')) temp.pop_back();
  // Never the current folder instead; and a missing folder is no name taken. The user's temporary
  // folder is held from here to the start, and everything below it is reached from it: a level of
  // its path that another program turns into a link stops the hand-over (HeldFolder).
  if (temp.empty() || !IsFolderAttributes(files.Attributes(temp))) return handOver;
  const std::unique_ptr<HeldFolder> tempFolder = files.HoldFolder(temp);
  if (!tempFolder) return handOver;
  handOver.result = HandOverResult::kNoNewName;
  NewName(
      kCopyFolderTries, [&](int) { return nextFolderName(); },
      [&](const std::string& name) {
        handOver.copyFile = tempFolder->Path() + "\\" + name + "\\" + kSetupCopyName;
        WriteFailure failure = WriteFailure::kNone;
        std::unique_ptr<HeldFolder> folder = tempFolder->MakeFolder(name, access, failure);
        if (!folder) {
          if (failure == WriteFailure::kThisFile) return NameTry::kTaken;  // someone else's name
          handOver.result = HandOverResult::kFailed;  // the folder takes nothing new at all
          return NameTry::kStop;
        }
        const auto removeFolder = [&] {
          folder.reset();
          tempFolder->RemoveFolder(name);
        };
        FileId written;
        const Copied copied = WriteCopy(files, exeFileName, *folder, written);
        if (copied != Copied::kDone) {
          removeFolder();
          if (copied == Copied::kNameTaken) return NameTry::kTaken;
          handOver.result = HandOverResult::kFailed;
          return NameTry::kStop;
        }
        {
          // From here until it runs, the file cannot change; it must be the one just written, and
          // still where it is started from.
          const auto held = folder->HoldFile(kSetupCopyName);
          if (!held || held->Id() != written) return NameTry::kTaken;  // not ours: left alone, never started
          const std::string copy = folder->Path() + "\\" + kSetupCopyName;
          handOver.copyFile = copy;
          if (folder->StillInPlace() && start(copy, folder->Path())) {
            handOver.result = HandOverResult::kStarted;
            return NameTry::kMade;
          }
        }
        folder->RemoveFile(kSetupCopyName);
        removeFolder();
        handOver.result = HandOverResult::kFailed;
        return NameTry::kStop;
      });
  return handOver;
}

}  // namespace qf
