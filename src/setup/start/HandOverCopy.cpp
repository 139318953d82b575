#include "setup/start/HandOverCopy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/NewName.h"
#include "setup/record/UninstallEntry.h"

namespace qf {

namespace {

constexpr std::size_t kCopyChunk = 1u << 20;

enum class Copied { kDone, kNameTaken, kFailed };

// Writes the program into a new file; its id is what the later hold must find.
Copied WriteCopy(FileSystem& files, const std::string& from, const std::string& to, FileId& id) {
  auto in = files.OpenForRead(from);
  if (!in) return Copied::kFailed;
  WriteFailure failure = WriteFailure::kNone;
  auto out = files.CreateNewFile(to, failure);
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
    files.RemoveFile(to);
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
  // Never the current folder instead; and a missing folder is no name taken.
  if (temp.empty() || !IsFolderAttributes(files.Attributes(temp))) return handOver;
  handOver.result = HandOverResult::kNoNewName;
  NewName(
      kCopyFolderTries, [&](int) { return nextFolderName(); },
      [&](const std::string& name) {
        const std::string folder = temp + "\\" + name;
        const std::string copy = folder + "\\" + kSetupCopyName;
        handOver.copyFile = copy;
        WriteFailure failure = WriteFailure::kNone;
        if (!files.MakeNewFolder(folder, access, failure)) {
          if (failure == WriteFailure::kThisFile) return NameTry::kTaken;  // someone else's name
          handOver.result = HandOverResult::kFailed;  // the folder takes nothing new at all
          return NameTry::kStop;
        }
        FileId written;
        const Copied copied = WriteCopy(files, exeFileName, copy, written);
        if (copied != Copied::kDone) {
          files.RemoveFolder(folder);
          if (copied == Copied::kNameTaken) return NameTry::kTaken;
          handOver.result = HandOverResult::kFailed;
          return NameTry::kStop;
        }
        {
          // From here until it runs, the file cannot change; it must be the one just written.
          const auto held = files.HoldPlainFile(copy);
          if (!held || held->Id() != written) return NameTry::kTaken;  // not ours: left alone, never started
          if (start(copy, folder)) {
            handOver.result = HandOverResult::kStarted;
            return NameTry::kMade;
          }
        }
        files.RemoveFile(copy);
        files.RemoveFolder(folder);
        handOver.result = HandOverResult::kFailed;
        return NameTry::kStop;
      });
  return handOver;
}

}  // namespace qf
