#include "toolkit/zip/ParallelExtraction.h"

#include <algorithm>
#include <utility>

namespace qf {

struct ParallelExtraction::Slot {
  std::size_t index = SIZE_MAX;  // the entry it holds now
  // Reports not yet taken, as runs of equal sizes (a stored entry writes whole chunks). A vector
  // allocates nothing until a report comes, so a wide window of slots costs little.
  std::vector<ReportRun> reports;
  bool done = false;
  EntryError error = EntryError::kNone;
  std::exception_ptr thrown;
};

namespace {

// The keys an entry's file and the folders on its way go by, as Windows compares names.
void KeysOf(const PlannedEntry& plan, std::string& file, std::vector<std::string>& folders) {
  const std::string key = SamePathKey(plan.path.relative);
  for (std::size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
    folders.push_back(key.substr(0, at));
  if (plan.path.folder) {
    folders.push_back(key);
  } else {
    file = key;
  }
}

bool Conflict(const std::string& earlierFile, const std::vector<std::string>& earlierFolders,
              const std::string& file, const std::vector<std::string>& folders) {
  const auto has = [](const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  if (!earlierFile.empty() && (earlierFile == file || has(folders, earlierFile))) return true;
  return !file.empty() && has(earlierFolders, file);
}

}  // namespace

unsigned ParallelExtraction::DefaultWorkers(unsigned cores) { return std::clamp(cores / 2, 2u, 4u); }

ParallelExtraction::ParallelExtraction(FileSystem& files, InputFile& archiveFile, const ZipArchive& archive,
                                       std::string base, unsigned workers)
    : files_(files),
      archiveFile_(archiveFile),
      archive_(archive),
      base_(std::move(base)),
      folders_(files, base_),
      planner_(archiveFile, archive),
      slots_(kWindow) {
  workers = std::max(1u, workers);
  // Each worker's buffers are made here, so that running out of memory is told by the caller.
  std::vector<std::unique_ptr<ZipExtractor>> extractors;
  for (unsigned i = 0; i < workers; ++i)
    extractors.push_back(std::make_unique<ZipExtractor>(files_, archiveFile_, folders_, base_));
  try {
    for (auto& extractor : extractors) {
      threads_.emplace_back([this, e = std::shared_ptr<ZipExtractor>(std::move(extractor))] { Work(*e); });
    }
  } catch (...) {
    Stop();
    throw;
  }
}

ParallelExtraction::~ParallelExtraction() { Stop(); }

void ParallelExtraction::Stop() {
  {
    const std::lock_guard<SlimMutex> lock(mutex_);
    cancelled_ = true;
  }
  workersWake_.notify_all();
  readerWake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ParallelExtraction::Work(ZipExtractor& extractor) {
  std::unique_lock<SlimMutex> lock(mutex_);
  const std::size_t count = archive_.entries.size();
  for (;;) {
    workersWake_.wait(lock, [&] {
      return cancelled_ || nextToPlan_ >= count || nextToPlan_ > stopAfter_ ||
             nextToPlan_ < readerAt_ + kWindow;
    });
    if (cancelled_ || nextToPlan_ >= count || nextToPlan_ > stopAfter_) return;
    const std::size_t index = nextToPlan_++;
    RunEntry(extractor, lock, index);
  }
}

void ParallelExtraction::Finish(std::size_t index, EntryError error, std::exception_ptr thrown) {
  Slot& slot = slots_[index % kWindow];
  slot.done = true;
  slot.error = error;
  slot.thrown = std::move(thrown);
  if (slot.thrown || StopsExtraction(error)) stopAfter_ = std::min(stopAfter_, index);
  // The reader takes finished entries in batches at its idle turns (every kIdle); it is woken only
  // when waiting longer would hold up the workers or the end. Waking it for every entry would cost
  // a switch of threads each, which is what a second core gains.
  const bool last = index + 1 == archive_.entries.size() || index >= stopAfter_;
  if (index == readerAt_ && (last || nextToPlan_ >= readerAt_ + kWindow / 2)) readerWake_.notify_one();
  workersWake_.notify_all();  // those waiting for this entry, and those to give up
}

void ParallelExtraction::RunEntry(ZipExtractor& extractor, std::unique_lock<SlimMutex>& lock,
                                  std::size_t index) {
  Slot& slot = slots_[index % kWindow];
  slot.index = index;
  slot.reports.clear();
  slot.done = false;
  slot.error = EntryError::kNone;
  slot.thrown = nullptr;
  const ZipEntry& entry = archive_.entries[index];
  bool registered = false;
  try {
    // Planned under the lock, so in archive order.
    const PlannedEntry plan = planner_.Plan(entry);
    if (plan.refusal != EntryError::kNone) {
      Finish(index, plan.refusal, nullptr);
      return;
    }
    Using use;
    KeysOf(plan, use.file, use.folders);
    std::vector<std::size_t> before;  // earlier entries still being written that this one must follow
    for (const auto& [other, used] : running_) {
      if (Conflict(used.file, used.folders, use.file, use.folders)) before.push_back(other);
    }
    running_.emplace(index, std::move(use));
    registered = true;
    workersWake_.wait(lock, [&] {
      return GivenUp(index) || std::none_of(before.begin(), before.end(),
                                            [&](std::size_t i) { return running_.count(i) != 0; });
    });
    EntryError error = EntryError::kAbandoned;
    if (!GivenUp(index)) {
      lock.unlock();
      try {
        error =
            extractor.Extract(entry, plan, [this, index](std::uint64_t bytes) { return Push(index, bytes); });
      } catch (...) {
        lock.lock();
        throw;
      }
      lock.lock();
    }
    running_.erase(index);
    Finish(index, error, nullptr);
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    if (registered) running_.erase(index);
    Finish(index, EntryError::kAbandoned, std::current_exception());
  }
}

bool ParallelExtraction::Push(std::size_t index, std::uint64_t bytes) {
  std::unique_lock<SlimMutex> lock(mutex_);
  Slot& slot = slots_[index % kWindow];
  workersWake_.wait(lock, [&] { return GivenUp(index) || slot.reports.size() < kMaxQueued; });
  if (GivenUp(index)) return false;
  if (!slot.reports.empty() && slot.reports.back().first == bytes) {
    ++slot.reports.back().second;
  } else {
    slot.reports.emplace_back(bytes, 1);
  }
  if (index == readerAt_ && slot.reports.size() >= kMaxQueued / 2) readerWake_.notify_one();
  return true;
}

ParallelExtraction::Report ParallelExtraction::Next(std::size_t index, const std::function<void()>& idle) {
  // Reports already taken from the entry's slot are handed out without the lock.
  if (takenIndex_ == index && takenNext_ < taken_.size()) return TakeReport();
  std::unique_lock<SlimMutex> lock(mutex_);
  if (readerAt_ != index) {
    readerAt_ = index;
    workersWake_.notify_all();  // the window moved on
  }
  Slot& slot = slots_[index % kWindow];
  for (;;) {
    if (slot.index == index && !slot.reports.empty()) {
      // All of them at once: one turn of the lock for what the worker queued meanwhile.
      const bool wasFull = slot.reports.size() >= kMaxQueued;
      taken_.clear();
      taken_.swap(slot.reports);
      takenNext_ = 0;
      takenIndex_ = index;
      if (wasFull) workersWake_.notify_all();
      return TakeReport();
    }
    if (slot.index == index && slot.done) {
      if (slot.thrown) std::rethrow_exception(slot.thrown);
      return Report{true, 0, slot.error};
    }
    if (!readerWake_.WaitFor(lock, kIdle) && idle) {
      lock.unlock();
      idle();
      lock.lock();
    }
  }
}

ParallelExtraction::Report ParallelExtraction::TakeReport() {
  ReportRun& run = taken_[takenNext_];
  const Report report{false, run.first, EntryError::kNone};
  if (--run.second == 0) ++takenNext_;
  return report;
}

}  // namespace qf
