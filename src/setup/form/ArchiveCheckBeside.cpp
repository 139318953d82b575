#include "setup/form/ArchiveCheckBeside.h"

#include <chrono>
#include <utility>

namespace qf {

namespace {

// Thrown from the check's turn after a piece when the install no longer needs the verdict.
struct Stopped {};

// Between two turns of the window while the verdict is waited for: short enough that a screen
// reader's calls are answered at once, and the window paints and takes input as it does while the
// extraction runs.
constexpr std::chrono::milliseconds kTurn{2};

}  // namespace

ArchiveCheckBeside::ArchiveCheckBeside(HashApi& hashes, std::shared_ptr<InputFile> archive, std::string pin)
    : archive_(std::move(archive)),
      thread_([this, &hashes, pin = std::move(pin)] { Run(hashes, *archive_, pin); }) {}

ArchiveCheckBeside::~ArchiveCheckBeside() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  thread_.join();
}

void ArchiveCheckBeside::Run(HashApi& hashes, InputFile& archive, const std::string& pin) {
  const auto start = std::chrono::steady_clock::now();
  PinCheck verdict = PinCheck::kUnchecked;
  try {
    verdict = CheckArchivePin(hashes, archive, pin, [this] {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) throw Stopped{};
    });
  } catch (...) {
    // Stopped, or the system failed in a way of its own: no verdict but "unchecked".
    verdict = PinCheck::kUnchecked;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    verdict_ = verdict;
    milliseconds_ =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    done_ = true;
  }
  finished_.notify_all();
}

PinCheck ArchiveCheckBeside::Verdict(Ui& ui) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_.wait_for(lock, kTurn, [this] { return done_; })) {
    lock.unlock();
    ui.ProcessMessagesWhileBusy();
    lock.lock();
  }
  return verdict_;
}

std::uint64_t ArchiveCheckBeside::Milliseconds() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return done_ ? milliseconds_ : 0;
}

}  // namespace qf
