#include "toolkit/TZipMaster.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <thread>

#include "toolkit/ScopeGuard.h"
#include "toolkit/ZipTexts.h"
#include "toolkit/zip/EntryName.h"
#include "toolkit/zip/ParallelExtraction.h"
#include "toolkit/zip/SameNames.h"
#include "toolkit/zip/ZipDirectory.h"
#include "toolkit/zip/ZipExtractor.h"

namespace qf {
namespace {

const char* EntryErrorText(EntryError error) {
  switch (error) {
    case EntryError::kNone:
    case EntryError::kAbandoned:
      break;
    case EntryError::kUnsafeName:
      return texts::kZipEntryUnsafeName;
    case EntryError::kEncrypted:
      return texts::kZipEntryEncrypted;
    case EntryError::kUnsupportedMethod:
      return texts::kZipEntryUnsupportedMethod;
    case EntryError::kBadLocalHeader:
      return texts::kZipEntryBadLocalHeader;
    case EntryError::kTruncated:
      return texts::kZipEntryTruncated;
    case EntryError::kDataError:
      return texts::kZipEntryDataError;
    case EntryError::kCrcMismatch:
      return texts::kZipEntryCrcMismatch;
    case EntryError::kSizeMismatch:
      return texts::kZipEntrySizeMismatch;
    case EntryError::kReadFailed:
      return texts::kZipEntryReadFailed;
    case EntryError::kCannotMakeFolder:
      return texts::kZipEntryCannotMakeFolder;
    case EntryError::kCannotCreateFile:
      return texts::kZipEntryCannotCreateFile;
    case EntryError::kCannotWriteFile:
      return texts::kZipEntryCannotWriteFile;
    case EntryError::kReservedName:
      return texts::kZipEntryReservedName;
    case EntryError::kThroughLink:
      return texts::kZipEntryThroughLink;
    case EntryError::kOverlapping:
      return texts::kZipEntryOverlapping;
    case EntryError::kDiskFull:
      return texts::kZipStopDiskFull;
    case EntryError::kCannotWriteHere:
      return texts::kZipStopCannotWrite;
  }
  return "";
}

// A message as the handler receives it: in report form, without trailing blanks or control characters.
std::string MessageText(std::string_view text) {
  auto trailing = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
  while (!text.empty() && trailing(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out = ReportText(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::int64_t Signed(std::uint64_t value) {
  constexpr std::uint64_t kMax = 0x7FFFFFFFFFFFFFFFull;
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

}  // namespace

struct TZipMaster::Begun {
  std::string baseDir;  // the ExtrBaseDir they write under
  std::unique_ptr<ParallelExtraction> workers;
};

TZipMaster::TZipMaster(FileSystem& files, Ui& ui) : files_(files), ui_(ui) {}
TZipMaster::~TZipMaster() = default;

void TZipMaster::Fail(const std::string& text) {
  if (!Unattended) ui_.ShowMessage(text);
  if (OnMessage) OnMessage(*this, 0, text);
}

void TZipMaster::Progress(ProgressType type, const std::string& filename, std::int64_t size) {
  if (OnProgress) OnProgress(*this, type, filename, size);
  ui_.ProcessMessagesWhileBusy();
}

InputFile* TZipMaster::HoldArchive(const std::string& path) {
  SetZipFilename(path);
  keepHeld_ = true;
  return held_.get();
}

void TZipMaster::SetZipFilename(const std::string& path) {
  ReleaseArchive();
  zipFilename_ = path;
  if (path.empty()) return;
  held_ = files_.OpenForRead(path);  // a missing archive is told when a step asks for it
}

const ZipArchive* TZipMaster::Directory() {
  if (!held_) return nullptr;
  if (archive_) return archive_.get();
  auto archive = std::make_unique<ZipArchive>();
  if (ReadZipDirectory(*held_, *archive) == DirectoryStatus::kOk) {
    archive_ = std::move(archive);
    return archive_.get();
  }
  ReleaseArchive();
  zipFilename_.clear();
  Fail(texts::kNotAZip);
  return nullptr;
}

bool TZipMaster::RunExtraction() {
  if (running_) return false;
  running_ = true;
  const ScopeExit done([this] { running_ = false; });

  bool batchBegun = false;
  try {
    if (zipFilename_.empty() || !held_) {
      Fail(texts::kZipNotSpecified);
      return false;
    }
    // A directory that cannot be read is told as the check tells it (and the archive let go).
    if (Directory() == nullptr) {
      Fail(texts::kZipNotSpecified);
      return false;
    }
    // The run takes the file and its directory, as a handler may name another archive meanwhile,
    // and lets them go at its end, however it ends; an archive held for a whole install it gives
    // back, unless another was named.
    std::shared_ptr<InputFile> file = std::move(held_);
    std::unique_ptr<ZipArchive> archive = std::move(archive_);
    const std::string runName = zipFilename_;
    const bool keep = keepHeld_;
    const ScopeExit giveBack([&] {
      if (keep && !held_ && zipFilename_ == runName) {
        held_ = std::move(file);
        archive_ = std::move(archive);
      }
    });
    return Extract(*file, *archive, batchBegun);
  } catch (...) {
    const std::exception_ptr thrown = std::current_exception();
    // The window leaves its busy look whatever happened; a handler that throws again is not asked twice.
    if (batchBegun) {
      try {
        Progress(ProgressType::ProgrBatchEnd, "", 0);
      } catch (...) {
      }
    }
    try {
      Report(thrown);
    } catch (...) {
    }
    return false;
  }
}

void TZipMaster::Report(std::exception_ptr thrown) {
  std::string text = std::string(texts::kZipUnexpectedError) + ".";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    text = texts::kZipOutOfMemory;
  } catch (const std::exception& e) {
    if (e.what() != nullptr && *e.what() != '\0')
      text = std::string(texts::kZipUnexpectedError) + ": " + e.what();
  } catch (...) {
  }
  Fail(MessageText(text));
}

void TZipMaster::BeginExtraction() {
  // The directory is the one CheckArchive read: nothing here may tell that it cannot be read.
  if (running_ || begun_ || !held_ || !archive_) return;
  try {
    auto begun = std::make_unique<Begun>();
    begun->baseDir = ExtrBaseDir;
    begun->workers = StartWorkers(*held_, *archive_);
    begun_ = std::move(begun);
  } catch (...) {
    // No memory or no thread now: RunExtraction tries again and tells what it meets.
  }
}

std::unique_ptr<ParallelExtraction> TZipMaster::StartWorkers(InputFile& file, const ZipArchive& archive) {
  std::string base;
  if (!ExtrBaseDir.empty()) {
    if (IsFolderAttributes(files_.Attributes(ExtrBaseDir)) && files_.SetCurrentFolder(ExtrBaseDir)) {
      base = files_.CurrentFolder();  // absolute, whatever form the name was given in
    }
  }
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base.push_back('\\');

  const unsigned workers =
      Workers != 0 ? Workers : ParallelExtraction::DefaultWorkers(std::thread::hardware_concurrency());
  return std::make_unique<ParallelExtraction>(files_, file, archive, base, workers);
}

bool TZipMaster::Extract(InputFile& file, const ZipArchive& archive, bool& batchBegun) {
  // Workers begun for another folder write no more; these take their place.
  std::unique_ptr<Begun> begun = std::move(begun_);
  if (begun && begun->baseDir != ExtrBaseDir) begun.reset();
  const std::unique_ptr<ParallelExtraction> started =
      begun ? std::move(begun->workers) : StartWorkers(file, archive);
  ParallelExtraction& pool = *started;
  bool whole = true;
  const auto total = static_cast<std::uint64_t>(archive.TotalBytes());
  std::uint64_t reported = 0;
  // The reports never add up past the total, even when absurd sizes held the total at its limit:
  // the handler sums them in a signed 64-bit field.
  auto reportDone = [&](std::uint64_t bytes) {
    bytes = std::min(bytes, total - reported);
    if (bytes == 0) return;
    reported += bytes;
    Progress(ProgressType::ProgrBytesDone, "", static_cast<std::int64_t>(bytes));
  };
  // Input waits for the events (Progress lets messages run after each, and a platform answers what
  // was sent even at the turns it skips), but a reader in another process must not wait for them:
  // when the workers are slower than this thread (a slow disk, a big entry), it spends the
  // extraction waiting for them, and that wait is where it answers what was sent, every kIdle. It
  // costs nothing while the reports flow, and it is the only place where no event comes.
  const auto idle = [this] { ui_.AnswerSentMessages(); };
  batchBegun = true;
  Progress(ProgressType::ProgrTotalBytes, "", static_cast<std::int64_t>(total));
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const ZipEntry& entry = archive.entries[i];
    Progress(ProgressType::ProgrFileStart, ReportText(entry.name), Signed(entry.uncompressedSize));
    std::uint64_t done = 0;
    EntryError error = EntryError::kNone;
    for (;;) {
      const ParallelExtraction::Report report = pool.Next(i, idle);
      if (report.done) {
        error = report.error;
        break;
      }
      done += report.bytes;
      reportDone(report.bytes);
    }
    if (error != EntryError::kNone) {
      whole = false;
      if (OnMessage) {
        OnMessage(*this, static_cast<std::int32_t>(error), MessageText(EntryErrorText(error) + entry.name));
      }
      ui_.ProcessMessages();
    }
    if (StopsExtraction(error)) {
      // Nothing more is written; the gauge still ends where the total is.
      reportDone(total - reported);
      break;
    }
    // A skipped or broken entry still counts as dealt with, so the gauge ends where the total is.
    if (done < entry.uncompressedSize) reportDone(entry.uncompressedSize - done);
  }
  Progress(ProgressType::ProgrBatchEnd, "", 0);
  return whole;
}

// --- The look before the install replaces anything ------------------------------------------

bool TZipMaster::CheckArchive() {
  // A file that is no ZIP archive is told here, and the name cleared; then, as the extraction
  // would, that no archive is there to extract.
  if (zipFilename_.empty() || !held_ || Directory() == nullptr) {
    Fail(texts::kZipNotSpecified);
    return false;
  }
  // Two entries of one name for Windows are told as an entry's refusal is, with the later one named.
  const std::size_t clash = FirstEntryNamedAsAnother(*archive_);
  if (clash < archive_->entries.size()) {
    Fail(texts::kErrorMsgPrefix + MessageText(texts::kZipEntrySameName + archive_->entries[clash].name));
    return false;
  }
  return true;
}

std::int64_t TZipMaster::ArchiveTotalBytes() const { return archive_ ? archive_->TotalBytes() : 0; }

void TZipMaster::ReleaseArchive() {
  begun_.reset();  // the workers read the file and the directory below
  archive_.reset();
  held_.reset();
  keepHeld_ = false;
}

}  // namespace qf
