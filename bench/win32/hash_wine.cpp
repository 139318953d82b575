// hash_wine: how fast the system's SHA-256 (CNG, as the bound installer calls it) runs under Wine,
// beside how fast the archive can be read, to tell which of the two sets the pace of the archive's
// check.
//
//   hash_wine FILE [MB]     (a Windows path; MB of memory to hash, default 256)
//
// Prints one line each, in MB/s (10^6 bytes a second) of the time that passed, and of the thread's
// own processor time (what the rate would be on a core of its own: the figure that holds on a
// busy machine too):
//   sha256-memory   the system's SHA-256 over a buffer in memory, in pieces of 1 MiB (the check's)
//   read-file       FILE read from start to end in pieces of 1 MiB, nothing else (the second of two
//                   reads, so from the page cache, as an install finds an archive just downloaded)
//   read-and-hash   the two together, one after the other on one thread, as the check does
//   two-at-once     SHA-256 of memory on this thread while a second thread hashes too (each
//                   thread's rate): whether two hashes, or a hash beside other work, slow each other
// Exit code 0; 1 when the file cannot be read or CNG gives no SHA-256.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "Seconds.h"
#include "win32/stores/CngHashApi.h"

namespace {

using qf::bench::Now;
constexpr std::size_t kPiece = 1 << 20;

double Rate(double bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : 0.0; }

// The calling thread's processor time so far, user and kernel, in seconds.
double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The time since `wall` and the thread's processor time since `cpu`, as the two rates.
void PrintRates(const char* what, double bytes, double wall, double cpu, const char* tail = "") {
  std::printf("%-14s %8.0f MB/s  %8.0f MB/s of processor time%s\n", what, Rate(bytes, Now() - wall),
              Rate(bytes, ThreadSeconds() - cpu), tail);
}

bool HashMemory(qf::HashApi& hashes, const std::vector<unsigned char>& buffer, std::size_t total) {
  std::unique_ptr<qf::Sha256> hash = hashes.NewSha256();
  if (!hash) return false;
  for (std::size_t done = 0; done < total; done += kPiece) {
    if (!hash->Update(buffer.data(), kPiece)) return false;
  }
  qf::Sha256Digest digest{};
  return hash->Finish(digest);
}

// Reads the file to its end, feeding each piece to `hash` when there is one; false on a failed read.
bool ReadFile(const wchar_t* path, qf::Sha256* hash, double& bytes) {
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<unsigned char> piece(kPiece);
  bytes = 0;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (hash && !hash->Update(piece.data(), got)) {
      ok = false;
      break;
    }
    bytes += got;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: hash_wine FILE [MB]\n", stderr);
    return 2;
  }
  const std::size_t megabytes = argc == 3 ? std::wcstoul(argv[2], nullptr, 10) : 256;
  const std::size_t total = megabytes * kPiece;
  qf::CngHashApi hashes;
  std::vector<unsigned char> buffer(kPiece);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 131 + 7);

  double t = Now(), cpu = ThreadSeconds();
  if (!HashMemory(hashes, buffer, total)) {
    std::fputs("hash_wine: the system gives no SHA-256\n", stderr);
    return 1;
  }
  PrintRates("sha256-memory", static_cast<double>(total), t, cpu);

  double bytes = 0;
  if (!ReadFile(argv[1], nullptr, bytes)) {  // the first read brings the file into the cache
    std::fputs("hash_wine: cannot read the file\n", stderr);
    return 1;
  }
  t = Now(), cpu = ThreadSeconds();
  ReadFile(argv[1], nullptr, bytes);
  char size[48];
  std::snprintf(size, sizeof size, "  (%.1f MB)", bytes / 1e6);
  PrintRates("read-file", bytes, t, cpu, size);

  std::unique_ptr<qf::Sha256> hash = hashes.NewSha256();
  t = Now(), cpu = ThreadSeconds();
  const bool read = hash && ReadFile(argv[1], hash.get(), bytes);
  qf::Sha256Digest digest{};
  if (!read || !hash->Finish(digest)) return 1;
  PrintRates("read-and-hash", bytes, t, cpu);

  double otherWall = 0, otherCpu = 0;
  std::thread second([&] {
    const double begun = Now(), begunCpu = ThreadSeconds();
    HashMemory(hashes, buffer, total);
    otherWall = Now() - begun;
    otherCpu = ThreadSeconds() - begunCpu;
  });
  t = Now(), cpu = ThreadSeconds();
  HashMemory(hashes, buffer, total);
  PrintRates("two-at-once", static_cast<double>(total), t, cpu);
  second.join();
  std::printf("%-14s %8.0f MB/s  %8.0f MB/s of processor time (the other thread)\n", "",
              Rate(static_cast<double>(total), otherWall), Rate(static_cast<double>(total), otherCpu));
  return 0;
}
