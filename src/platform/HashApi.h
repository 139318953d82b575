#pragma once
// SHA-256 as the operating system computes it (CNG on Windows): the installer checks its archive
// with the system's own implementation, never with code of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qf {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One running hash: the bytes are fed in order, in pieces of any size, then the digest is taken
// once. A false result means the system failed; the hash is then of no use.
class Sha256 {
 public:
  virtual ~Sha256() = default;
  [[nodiscard]] virtual bool Update(const void* data, std::size_t count) = 0;
  [[nodiscard]] virtual bool Finish(Sha256Digest& digest) = 0;
};

class HashApi {
 public:
  virtual ~HashApi() = default;
  // A new hash; null when the system offers none (no CNG: Windows before Vista).
  [[nodiscard]] virtual std::unique_ptr<Sha256> NewSha256() = 0;
};

}  // namespace qf
