#pragma once
// A stand-in for the system's SHA-256 in native tests: its digest is no SHA-256 (Digest() says
// what it is), but it depends on every byte and on their order, so a test can tell the bytes fed
// apart. It keeps what it was fed and fails on demand. Its fields other than `finished` are read
// once the hash is over.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/HashApi.h"

namespace qf {

class FakeHashApi : public HashApi {
 public:
  // The fake's digest of `bytes`: FNV-1a over the bytes, spread over 32 bytes by splitmix64.
  static Sha256Digest Digest(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
      std::uint64_t z = h + 0x9E3779B97F4A7C15ull * (i + 1);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      digest[i] = static_cast<std::uint8_t>(z ^ (z >> 31));
    }
    return digest;
  }

  bool unavailable = false;  // NewSha256 gives null, as without CNG
  int failUpdateAt = -1;     // the Nth Update (0-based) of a hash fails
  bool failFinish = false;
  std::string fed;  // every byte fed to the last hash, in order
  int updates = 0;  // Update calls on the last hash
  int hashesMade = 0;
  // Digests taken; read from any thread (a hash may run on a thread of its own).
  std::atomic<int> finished{0};
  // Called at the start of every Update, on the thread that hashes.
  std::function<void()> onUpdate;

  std::unique_ptr<Sha256> NewSha256() override {
    if (unavailable) return nullptr;
    ++hashesMade;
    fed.clear();
    updates = 0;
    return std::make_unique<Hash>(*this);
  }

 private:
  class Hash : public Sha256 {
   public:
    explicit Hash(FakeHashApi& owner) : owner_(owner) {}
    bool Update(const void* data, std::size_t count) override {
      if (owner_.onUpdate) owner_.onUpdate();
      if (owner_.updates++ == owner_.failUpdateAt) return false;
      owner_.fed.append(static_cast<const char*>(data), count);
      return true;
    }
    bool Finish(Sha256Digest& digest) override {
      if (owner_.failFinish) return false;
      digest = Digest(owner_.fed);
      ++owner_.finished;
      return true;
    }

   private:
    FakeHashApi& owner_;
  };
};

}  // namespace qf
