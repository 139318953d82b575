#pragma once
// The extraction on a small pool of worker threads. Each worker plans the next entry in archive
// order, then inflates, checks and writes it (creating, writing and closing its file), while the
// thread that owns the window takes each entry's reports in archive order through Next(). Entries
// that name the same file, or a file where another needs a folder, are written one after the other
// in archive order, so the outcome is the one of a single pass. Workers never touch the window.
//
// Memory is bounded whatever the archive's size: each worker has its own buffers, workers run at
// most kWindow entries ahead of the reader, and each entry holds at most kMaxQueued reports.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/SlimSync.h"
#include "toolkit/zip/ZipExtractor.h"

namespace qf {

class ParallelExtraction {
 public:
  static constexpr std::size_t kWindow = 4096;
  static constexpr std::size_t kMaxQueued = 1024;

  struct Report {
    bool done = false;  // false: `bytes` more were written
    std::uint64_t bytes = 0;
    EntryError error = EntryError::kNone;  // when done
  };

  // How many workers a machine of `cores` processor cores gets (0: it cannot tell): half of them,
  // two at least, four at most. The window's thread takes every report and the archive's check
  // hashes beside them, so the workers leave cores to both. Two even on one or two cores: a worker
  // spends much of each file waiting for the system to create and close it, and the other one
  // inflates meanwhile. Four at most: under Wine each of those is a request to the one Wine
  // server, which more workers only queue for. (Measured under Wine on the benchmark's game: 8
  // cores unpack in 0.74 s with four workers against 0.89 s with eight; 2 cores in 1.49 s with two
  // against 2.25 s with one.)
  static unsigned DefaultWorkers(unsigned cores);

  // Starts `workers` threads (at least one) over the archive's entries.
  ParallelExtraction(FileSystem& files, InputFile& archiveFile, const ZipArchive& archive, std::string base,
                     unsigned workers);
  // Gives up the entries still being written (their files removed) and waits for the workers.
  ~ParallelExtraction();
  ParallelExtraction(const ParallelExtraction&) = delete;
  ParallelExtraction& operator=(const ParallelExtraction&) = delete;

  // The next report of entry `index`. Entries are asked for in archive order, each until its report
  // with `done`. Waits for it, calling `idle` (with no lock held) after every kIdle of waiting.
  // What a worker threw on that entry is thrown here. After an entry whose error stops the
  // extraction, no later entry is asked for.
  Report Next(std::size_t index, const std::function<void()>& idle);

  // Short enough that the caller answers a screen reader's calls at once (a reading of the window's
  // tree is tens of calls, one after the other, and each may wait this long while the caller waits
  // for the workers); each is a wake of the waiting thread, which costs no request to a server, and
  // a look at its queue, which the caller makes at most every half millisecond.
  static constexpr std::chrono::milliseconds kIdle{1};

 private:
  struct Slot;
  using ReportRun = std::pair<std::uint64_t, std::uint32_t>;  // `second` reports of `first` bytes
  void Stop();
  void Work(ZipExtractor& extractor);
  void RunEntry(ZipExtractor& extractor, std::unique_lock<SlimMutex>& lock, std::size_t index);
  void Finish(std::size_t index, EntryError error, std::exception_ptr thrown);  // under the lock
  bool GivenUp(std::size_t index) const { return cancelled_ || index > stopAfter_; }
  bool Push(std::size_t index, std::uint64_t bytes);  // from a worker's `written`; false: give up
  Report TakeReport();                                // the next of `taken_`; one is left

  FileSystem& files_;
  InputFile& archiveFile_;
  const ZipArchive& archive_;
  const std::string base_;
  FolderMaker folders_;
  ExtractionPlanner planner_;

  SlimMutex mutex_;
  SlimCondition workersWake_;  // the reader moved on, an entry finished, or the end
  SlimCondition readerWake_;   // a report is there
  std::vector<Slot> slots_;    // entry i in slots_[i % kWindow]
  std::size_t nextToPlan_ = 0;
  std::size_t readerAt_ = 0;
  std::size_t stopAfter_ = SIZE_MAX;  // no entry after this one is begun
  bool cancelled_ = false;
  // Entries being written and the keys they use, for the ones after them that must wait.
  struct Using {
    std::string file;                  // empty for a folder entry
    std::vector<std::string> folders;  // the folders on the way (a folder entry's own too)
  };
  std::unordered_map<std::size_t, Using> running_;
  std::vector<std::thread> threads_;

  // The reader's own: the reports of entry takenIndex_ it took from the slot, handed out from
  // taken_[takenNext_] on.
  std::vector<ReportRun> taken_;
  std::size_t takenNext_ = 0;
  std::size_t takenIndex_ = SIZE_MAX;
};

}  // namespace qf
