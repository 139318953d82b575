// Extracts ARCHIVE into DIR through the installer's own archive component and events, and prints
// what it took: files, bytes, seconds, MB/s and peak memory.
//
//   bench_extract ARCHIVE DIR [WORKERS]     (default: one worker per core)
//
// DIR is made when missing. Exit code 0 only when the whole archive was extracted.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "posix/PosixFileSystem.h"
#include "toolkit/TZipMaster.h"

#include "ConsoleUi.h"
#include "PeakMemory.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE DIR [WORKERS]\n", argv[0]);
    return 2;
  }
  mkdir(argv[2], 0777);

  qf::PosixFileSystem files;
  ConsoleUi ui;
  qf::TZipMaster zip(files, ui);
  if (argc == 4) zip.Workers = static_cast<unsigned>(std::atoi(argv[3]));
  long long files_started = 0, total = 0, done = 0;
  zip.OnProgress = [&](qf::TZipMaster&, qf::ProgressType type, const std::string& name, std::int64_t size) {
    switch (type) {
      case qf::ProgressType::ProgrFileStart:
        if (!name.empty() && name.back() != '\\') ++files_started;
        break;
      case qf::ProgressType::ProgrBytesDone:
        done += size;
        break;
      case qf::ProgressType::ProgrTotalBytes:
        total = size;
        break;
      default:
        break;
    }
  };
  zip.OnMessage = [](qf::TZipMaster&, std::int32_t code, const std::string& text) {
    if (code > 0) std::fprintf(stderr, "Error Msg: %s\n", text.c_str());
  };

  const auto start = std::chrono::steady_clock::now();
  zip.SetZipFilename(argv[1]);
  zip.ExtrBaseDir = argv[2];
  const bool whole = zip.RunExtraction();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("files=%lld bytes=%lld seconds=%.3f mbps=%.1f peak_kib=%ld\n", files_started, done, seconds,
              seconds > 0 ? done / seconds / 1e6 : 0.0, PeakKib());
  if (done != total) std::fprintf(stderr, "progress reports add up to %lld of %lld\n", done, total);
  return whole ? 0 : 1;
}
