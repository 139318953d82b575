#include "win32/stores/CngHashApi.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace qf {

namespace {

struct Bcrypt {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
  decltype(&BCryptGetProperty) getProperty = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;
  BCRYPT_ALG_HANDLE sha256 = nullptr;  // opened once, kept for the process's life
  DWORD objectSize = 0;                // of a hash's state, which the caller provides (Vista needs it)
};

template <class Function>
void Lookup(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Null when bcrypt.dll, one of its calls or its SHA-256 provider cannot be had.
const Bcrypt* LoadBcrypt() {
  static const Bcrypt* const loaded = []() -> const Bcrypt* {
    const HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    static Bcrypt calls;
    Lookup(module, "BCryptOpenAlgorithmProvider", calls.openAlgorithm);
    Lookup(module, "BCryptGetProperty", calls.getProperty);
    Lookup(module, "BCryptCreateHash", calls.createHash);
    Lookup(module, "BCryptHashData", calls.hashData);
    Lookup(module, "BCryptFinishHash", calls.finishHash);
    Lookup(module, "BCryptDestroyHash", calls.destroyHash);
    if (!calls.openAlgorithm || !calls.getProperty || !calls.createHash || !calls.hashData ||
        !calls.finishHash || !calls.destroyHash)
      return nullptr;
    if (!BCRYPT_SUCCESS(calls.openAlgorithm(&calls.sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return nullptr;
    ULONG got = 0;
    if (!BCRYPT_SUCCESS(calls.getProperty(calls.sha256, BCRYPT_OBJECT_LENGTH,
                                          reinterpret_cast<PUCHAR>(&calls.objectSize),
                                          sizeof calls.objectSize, &got, 0)) ||
        got != sizeof calls.objectSize)
      return nullptr;
    return &calls;
  }();
  return loaded;
}

class CngSha256 : public Sha256 {
 public:
  explicit CngSha256(const Bcrypt& calls) : calls_(calls), object_(calls.objectSize) {
    if (!BCRYPT_SUCCESS(calls_.createHash(calls_.sha256, &hash_, object_.data(),
                                          static_cast<ULONG>(object_.size()), nullptr, 0, 0)))
      hash_ = nullptr;
  }
  bool Ready() const { return hash_ != nullptr; }
  ~CngSha256() override {
    if (hash_) calls_.destroyHash(hash_);
  }
  CngSha256(const CngSha256&) = delete;
  CngSha256& operator=(const CngSha256&) = delete;

  bool Update(const void* data, std::size_t count) override {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    // BCryptHashData takes a ULONG count: larger pieces go in parts.
    while (hash_ && count > 0) {
      const ULONG part = static_cast<ULONG>(std::min<std::size_t>(count, std::numeric_limits<ULONG>::max()));
      if (!BCRYPT_SUCCESS(calls_.hashData(hash_, bytes, part, 0))) return Fail();
      bytes += part;
      count -= part;
    }
    return hash_ != nullptr;
  }

  bool Finish(Sha256Digest& digest) override {
    if (!hash_) return false;
    const bool done =
        BCRYPT_SUCCESS(calls_.finishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
    // A CNG hash cannot take more bytes once finished.
    Fail();
    return done;
  }

 private:
  bool Fail() {
    if (hash_) calls_.destroyHash(hash_);
    hash_ = nullptr;
    return false;
  }

  const Bcrypt& calls_;
  std::vector<UCHAR> object_;  // the hash's state; outlives its handle
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::unique_ptr<Sha256> CngHashApi::NewSha256() {
  const Bcrypt* calls = LoadBcrypt();
  if (!calls) return nullptr;
  auto hash = std::make_unique<CngSha256>(*calls);
  if (!hash->Ready()) return nullptr;
  return hash;
}

}  // namespace qf
