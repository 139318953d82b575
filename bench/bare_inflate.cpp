// The floor for the extraction benchmark: the least code that extracts a plain ZIP archive with
// zlib (read the directory, inflate each entry with 256 KiB buffers, check its CRC, write it), with
// none of the engine's layers: no port, no events, no name checks, no ZIP64. With THREADS above 1
// the entries are shared out among that many threads (each takes the next entry), which is the
// floor for an extraction that keeps several cores busy.
//
//   bench_bare_inflate ARCHIVE DIR [THREADS]
//
// Prints the same figures as bench_extract.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "PeakMemory.h"

namespace {

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const unsigned char* p) {
  return Get16(p) | static_cast<std::uint32_t>(Get16(p + 2)) << 16;
}

bool ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  return pread(fd, buffer, count, offset) == static_cast<ssize_t>(count);
}

bool WriteAll(int fd, const unsigned char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Entry {
  std::string name;
  std::uint16_t method;
  std::uint32_t crc, compressed, local;
};

// Extracts entries taken from `next` until none is left; false on any failure.
bool Extract(int zip, const std::string& base, const std::vector<Entry>& entries, std::atomic<std::size_t>& next,
             std::mutex& foldersLock, std::unordered_set<std::string>& folders, std::atomic<long long>& files,
             std::atomic<long long>& bytes) {
  std::vector<unsigned char> in(256 * 1024), out(256 * 1024);
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  for (std::size_t i = next++; i < entries.size(); i = next++) {
    const Entry& e = entries[i];
    {
      const std::lock_guard<std::mutex> lock(foldersLock);
      for (std::size_t at = e.name.find('/'); at != std::string::npos; at = e.name.find('/', at + 1)) {
        const std::string folder = base + "/" + e.name.substr(0, at);
        if (folders.insert(folder).second) mkdir(folder.c_str(), 0777);
      }
    }
    if (e.name.back() == '/') continue;
    unsigned char lh[30];
    if (!ReadAt(zip, lh, sizeof lh, e.local)) return false;
    off_t data = e.local + 30 + Get16(lh + 26) + Get16(lh + 28);
    const int fd = open((base + "/" + e.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    uLong sum = crc32(0, nullptr, 0);
    std::uint32_t left = e.compressed;
    if (e.method == 0) {
      while (left > 0) {
        const std::size_t n = left < in.size() ? left : in.size();
        if (!ReadAt(zip, in.data(), n, data)) return false;
        sum = crc32(sum, in.data(), static_cast<uInt>(n));
        if (!WriteAll(fd, in.data(), n)) return false;
        data += static_cast<off_t>(n);
        left -= static_cast<std::uint32_t>(n);
        bytes += static_cast<long long>(n);
      }
    } else {
      inflateReset(&z);
      z.avail_in = 0;
      int result = Z_OK;
      while (result != Z_STREAM_END) {
        if (z.avail_in == 0) {
          const std::size_t n = left < in.size() ? left : in.size();
          if (n == 0 || !ReadAt(zip, in.data(), n, data)) return false;
          data += static_cast<off_t>(n);
          left -= static_cast<std::uint32_t>(n);
          z.next_in = in.data();
          z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) return false;
        const std::size_t n = out.size() - z.avail_out;
        sum = crc32(sum, out.data(), static_cast<uInt>(n));
        if (!WriteAll(fd, out.data(), n)) return false;
        bytes += static_cast<long long>(n);
      }
    }
    close(fd);
    if (sum != e.crc) {
      std::fprintf(stderr, "CRC mismatch: %s\n", e.name.c_str());
      return false;
    }
    ++files;
  }
  inflateEnd(&z);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE DIR [THREADS]\n", argv[0]);
    return 2;
  }
  const unsigned threads = argc == 4 ? static_cast<unsigned>(std::max(1, std::atoi(argv[3]))) : 1;
  const auto start = std::chrono::steady_clock::now();
  const int zip = open(argv[1], O_RDONLY);
  struct stat st;
  if (zip < 0 || fstat(zip, &st) != 0 || st.st_size < 22) return 1;
  unsigned char end[22];
  if (!ReadAt(zip, end, sizeof end, st.st_size - 22) || Get32(end) != 0x06054b50) {
    std::fprintf(stderr, "needs an archive without a comment\n");
    return 1;
  }
  const std::uint32_t count = Get16(end + 10), size = Get32(end + 12), offset = Get32(end + 16);
  std::vector<unsigned char> directory(size);
  if (!ReadAt(zip, directory.data(), size, offset)) return 1;
  std::vector<Entry> entries;
  const unsigned char* h = directory.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint16_t nameLength = Get16(h + 28);
    entries.push_back({std::string(reinterpret_cast<const char*>(h + 46), nameLength), Get16(h + 10),
                       Get32(h + 16), Get32(h + 20), Get32(h + 42)});
    h += 46 + nameLength + Get16(h + 30) + Get16(h + 32);
  }

  const std::string base = argv[2];
  mkdir(base.c_str(), 0777);
  std::mutex foldersLock;
  std::unordered_set<std::string> folders;
  std::atomic<std::size_t> next{0};
  std::atomic<long long> files{0}, bytes{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      if (!Extract(zip, base, entries, next, foldersLock, folders, files, bytes)) ok = false;
    });
  }
  for (std::thread& thread : pool) thread.join();
  close(zip);
  if (!ok) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files=%lld bytes=%lld seconds=%.3f mbps=%.1f peak_kib=%ld\n", files.load(), bytes.load(), seconds,
              seconds > 0 ? bytes / seconds / 1e6 : 0.0, PeakKib());
  return 0;
}
