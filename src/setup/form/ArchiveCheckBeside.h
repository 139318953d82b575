#pragma once
// The archive's check (ArchivePin.h) on a thread of its own, so that the archive is hashed while it
// is unpacked into the staging folder instead of before: the swap waits for the verdict, and
// nothing of the archive reaches the installation folder before it. The thread reads the held
// archive by position, as the extraction's workers do; the window's thread only asks for the
// verdict, letting the window's messages run while it waits.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/HashApi.h"
#include "platform/Ui.h"
#include "setup/form/ArchivePin.h"

namespace qf {

class ArchiveCheckBeside {
 public:
  // Starts hashing the whole of `archive` against `pin` (ArchivePin.h); the check keeps the file
  // open until it is over, whoever else lets it go.
  ArchiveCheckBeside(HashApi& hashes, std::shared_ptr<InputFile> archive, std::string pin);
  // Stops a check still running (at its next piece) and waits for its thread.
  ~ArchiveCheckBeside();
  ArchiveCheckBeside(const ArchiveCheckBeside&) = delete;
  ArchiveCheckBeside& operator=(const ArchiveCheckBeside&) = delete;

  // The verdict; waits for it, letting `ui` answer the window's messages every few milliseconds
  // meanwhile. Asked again, it answers at once.
  PinCheck Verdict(Ui& ui);
  // The time the check took on its own thread, from its start to its verdict; 0 before the verdict.
  std::uint64_t Milliseconds() const;

 private:
  void Run(HashApi& hashes, InputFile& archive, const std::string& pin);

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool stop_ = false;
  PinCheck verdict_ = PinCheck::kUnchecked;
  std::uint64_t milliseconds_ = 0;
  std::shared_ptr<InputFile> archive_;
  std::thread thread_;  // last: started once every member above is made
};

}  // namespace qf
