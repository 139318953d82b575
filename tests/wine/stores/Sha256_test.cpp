// The system's SHA-256 through CNG, on the standard test vectors (FIPS 180-2 and its long-message
// vector), whole and fed in pieces of every kind of size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/form/ArchivePin.h"
#include "win32/stores/CngHashApi.h"

namespace qf {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

std::vector<Vector> Vectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
       "rstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million 'a'", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// The digest of `message` fed in pieces of `piece` bytes (0: all at once).
std::string Digest(HashApi& hashes, const std::string& message, std::size_t piece) {
  std::unique_ptr<Sha256> hash = hashes.NewSha256();
  if (!hash) return "no hash";
  const std::size_t step = piece == 0 ? message.size() : piece;
  for (std::size_t at = 0; at < message.size(); at += step) {
    if (!hash->Update(message.data() + at, std::min(step, message.size() - at))) return "update failed";
  }
  Sha256Digest digest{};
  if (!hash->Finish(digest)) return "finish failed";
  return HexDigest(digest);
}

TEST(CngSha256, GivesTheStandardVectorsWholeAndInPieces) {
  CngHashApi hashes;
  for (const Vector& v : Vectors()) {
    // One byte at a time, a piece that crosses the 64-byte blocks, one block, all at once.
    for (std::size_t piece :
         {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{1000}}) {
      if (piece == 1 && v.message.size() > 1000) continue;  // a million calls prove nothing more
      EXPECT_EQ(Digest(hashes, v.message, piece), v.digest) << v.name << ", pieces of " << piece;
    }
  }
}

TEST(CngSha256, HashesAreIndependentAndTakeNoMoreAfterTheDigest) {
  CngHashApi hashes;
  std::unique_ptr<Sha256> a = hashes.NewSha256();
  std::unique_ptr<Sha256> b = hashes.NewSha256();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Update("ab", 2));
  ASSERT_TRUE(b->Update("", 0));
  ASSERT_TRUE(a->Update("c", 1));
  Sha256Digest digestA{}, digestB{};
  ASSERT_TRUE(a->Finish(digestA));
  ASSERT_TRUE(b->Finish(digestB));
  EXPECT_EQ(HexDigest(digestA), Vectors()[1].digest);
  EXPECT_EQ(HexDigest(digestB), Vectors()[0].digest);
  EXPECT_FALSE(a->Update("x", 1)) << "a finished hash takes no more bytes";
  EXPECT_FALSE(a->Finish(digestA)) << "the digest is taken once";
}

}  // namespace
}  // namespace qf
