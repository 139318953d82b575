// extract_wine: the installer's archive component alone under Wine, with the Win32 file system and
// no window: extracts ARCHIVE into DIR and prints what it took. Beside a whole install it splits
// the extraction's time into the engine with Wine's file writes, and what the window adds.
//
//   extract_wine ARCHIVE DIR     (Windows paths; DIR must exist)
//
// Prints one line: files=N bytes=N seconds=S events=N (progress events, each one a point where
// the installer lets window messages run). Exit code 0 only when the whole archive was extracted.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ConsoleUi.h"
#include "toolkit/TZipMaster.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: extract_wine ARCHIVE DIR\n", stderr);
    return 2;
  }
  qf::Win32FileSystem files;
  ConsoleUi ui;
  qf::TZipMaster zip(files, ui);
  long long filesStarted = 0, bytes = 0, events = 0;
  zip.OnProgress = [&](qf::TZipMaster&, qf::ProgressType type, const std::string& name, std::int64_t size) {
    ++events;
    if (type == qf::ProgressType::ProgrFileStart && !name.empty() && name.back() != '\\') ++filesStarted;
    if (type == qf::ProgressType::ProgrBytesDone) bytes += size;
  };
  zip.OnMessage = [](qf::TZipMaster&, std::int32_t code, const std::string& text) {
    if (code > 0) std::fprintf(stderr, "Error Msg: %s\n", text.c_str());
  };

  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  zip.SetZipFilename(qf::Narrow(argv[1]));
  zip.ExtrBaseDir = qf::Narrow(argv[2]);
  const bool whole = zip.RunExtraction();
  QueryPerformanceCounter(&end);

  std::printf("files=%lld bytes=%lld seconds=%.3f events=%lld\n", filesStarted, bytes, Seconds(start, end),
              events);
  return whole ? 0 : 1;
}
