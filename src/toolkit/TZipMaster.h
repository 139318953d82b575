#pragma once
// The archive component: points at a ZIP archive and a base folder, and extracts the whole
// archive there, reporting through its two events. It shows its own failures (in Spanish)
// and never raises them to its caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Ui.h"

namespace qf {

class TZipMaster;

enum class ProgressType : std::uint8_t {
  ProgrFileStart,   // Filename: the entry that begins; FileSize: its size
  ProgrBytesDone,   // FileSize: bytes written since the previous report
  ProgrBatchEnd,    // the extraction is over
  ProgrCount,       // a count, which the handler ignores
  ProgrTotalBytes,  // FileSize: total bytes of the request
};

// FileSize is 64-bit so that a total beyond 2 GiB reaches the handler whole.
using TProgressEvent = std::function<void(TZipMaster& sender, ProgressType type, const std::string& filename,
                                          std::int64_t fileSize)>;
using TMessageEvent =
    std::function<void(TZipMaster& sender, std::int32_t errCode, const std::string& message)>;

class ZipArchive;  // the engine's view of an archive's central directory
class ParallelExtraction;

class TZipMaster {
 public:
  TZipMaster(FileSystem& files, Ui& ui);
  ~TZipMaster();

  std::string ExtrBaseDir;
  bool Unattended = false;
  // Threads that inflate and write entries at once: 0 for the machine's share (DefaultWorkers). The events
  // reach the handlers on the caller's thread, in archive order, whatever the number.
  unsigned Workers = 0;
  TProgressEvent OnProgress;
  TMessageEvent OnMessage;

  const std::string& ZipFilename() const { return zipFilename_; }
  // The one way in: names the archive, opens it and holds it open until the extraction ends (or
  // ReleaseArchive, a new name, the component's end). The file system opens a file for reading with
  // writers denied, so nothing can change or replace it meanwhile: every later step (the check, a
  // hash of the whole, the extraction) reads through this held file, and its central directory is
  // read once. A missing file is not reported here: the step that needs it tells it.
  void SetZipFilename(const std::string& path);
  // The same, for a whole install: the archive stays held past the extraction, until ReleaseArchive.
  // The held file, for a hash of the whole; null (nothing held) when it cannot be opened.
  InputFile* HoldArchive(const std::string& path);
  // The held file, shared: for a hash that runs beside the extraction, which keeps it open (its
  // writers still denied) until the hash is over, even when the component lets it go before.
  std::shared_ptr<InputFile> SharedHeldArchive() const { return held_; }
  void ReleaseArchive();

  // Extracts every entry under ExtrBaseDir (which becomes the current folder). True only when
  // the whole archive was extracted. A call made while one runs returns false at once. Nothing
  // thrown inside (by the engine or by a handler) leaves it: it is told as the component's own
  // failure, after ProgrBatchEnd when the batch had begun. The archive is let go at the end.
  bool RunExtraction();
  // Starts that extraction of the held archive, its directory read (CheckArchive), on the workers
  // ahead of RunExtraction, which then takes their reports from where they have got to: for a
  // thread other than the window's, while the window is busy with something else. It tells
  // nothing and calls no handler: what keeps it from starting is left to RunExtraction, which
  // starts afresh then, as it does when ExtrBaseDir has changed since. The archive let go stops it.
  void BeginExtraction();

  // --- The look before the install replaces anything (kept apart from the extraction itself).
  // Tells whether an extraction of the held archive could start: false, with the very messages the
  // extraction would show, when nothing is held (the archive is missing) or its directory cannot be
  // read ("Este no es un archivo Zip válido", and the name cleared); false too, naming the entry,
  // when two entries take one name for Windows (SameNames.h). Nothing is written.
  bool CheckArchive();
  // What the extraction of the held archive will write, in bytes; 0 when no directory is read.
  std::int64_t ArchiveTotalBytes() const;

 private:
  void Fail(const std::string& text);  // the component's own failure: a box, then OnMessage with 0
  // The held archive's directory, read once per hold; null (told as "not a Zip", the name cleared
  // and the archive let go) when it cannot be read, or when nothing is held.
  const ZipArchive* Directory();
  void Progress(ProgressType type, const std::string& filename, std::int64_t fileSize);
  bool Extract(InputFile& file, const ZipArchive& archive, bool& batchBegun);
  // The workers over the archive, under ExtrBaseDir, which becomes the current folder.
  std::unique_ptr<ParallelExtraction> StartWorkers(InputFile& file, const ZipArchive& archive);
  void Report(std::exception_ptr thrown);

  FileSystem& files_;
  Ui& ui_;
  std::string zipFilename_;
  std::unique_ptr<ZipArchive> archive_;
  bool running_ = false;
  std::shared_ptr<InputFile> held_;
  bool keepHeld_ = false;  // HoldArchive: the extraction's end does not let the archive go
  struct Begun;
  std::unique_ptr<Begun> begun_;  // BeginExtraction's workers; last, so that they stop first
};

}  // namespace qf
