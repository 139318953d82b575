#pragma once
// What the file adapters share for writing: small writes gather in one buffer, so the system sees
// few calls whatever sizes the caller writes in. A large piece with nothing gathered before it goes
// straight through: copying it first would only cost time (an inflated entry is such a piece).
// Once a write is lost the file is not whole, and every later write and the flush fail.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qf {

class WriteBuffer {
 public:
  static constexpr std::size_t kSize = 256 * 1024;
  static constexpr std::size_t kStraight = 64 * 1024;  // at least this much, alone, is not copied

  // `writeAll(bytes, count)` hands everything to the system, or gives false.
  template <class WriteAll>
  bool Write(const void* data, std::size_t count, WriteAll&& writeAll) {
    if (failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (buffer_.size() + count <= kSize && !(buffer_.empty() && count >= kStraight)) {
      buffer_.insert(buffer_.end(), bytes, bytes + count);
      return true;
    }
    if (!Flush(writeAll)) return false;
    if (count < kStraight) {
      buffer_.assign(bytes, bytes + count);
      return true;
    }
    return Check(writeAll(bytes, count));
  }

  template <class WriteAll>
  bool Flush(WriteAll&& writeAll) {
    if (failed_ || buffer_.empty()) return !failed_;
    const bool written = writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return Check(written);
  }

  bool Failed() const { return failed_; }
  bool Empty() const { return buffer_.empty(); }

 private:
  bool Check(bool written) {
    if (!written) failed_ = true;
    return written;
  }

  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

}  // namespace qf
