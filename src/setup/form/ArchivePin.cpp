#include "setup/form/ArchivePin.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace qf {

namespace {

// Read in pieces this size: large enough that the reads cost little beside the hashing.
constexpr std::size_t kPiece = 1 << 20;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string HexDigest(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

PinCheck CheckArchivePin(HashApi& hashes, InputFile& archive, std::string_view pin,
                         const std::function<void()>& afterEachPiece) {
  if (pin.empty()) return PinCheck::kNoPin;
  std::unique_ptr<Sha256> hash = hashes.NewSha256();
  if (!hash) return PinCheck::kUnchecked;
  std::vector<unsigned char> piece(kPiece);
  const std::uint64_t size = archive.Size();
  for (std::uint64_t at = 0; at < size;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
    if (!archive.ReadAt(at, piece.data(), count) || !hash->Update(piece.data(), count))
      return PinCheck::kUnchecked;
    at += count;
    if (afterEachPiece) afterEachPiece();
  }
  Sha256Digest digest{};
  if (!hash->Finish(digest)) return PinCheck::kUnchecked;
  return HexDigest(digest) == Lower(pin) ? PinCheck::kMatches : PinCheck::kDiffers;
}

}  // namespace qf
