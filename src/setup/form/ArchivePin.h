#pragma once
// The pin of a distribution to its archive. scripts/make-dist.sh builds into the installer it
// assembles the SHA-256 of the quillfen.zip it assembles beside it; an installer that carries such a
// pin installs that archive only. A build with no pin installs any archive.

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/HashApi.h"

namespace qf {

enum class PinCheck {
  kNoPin,      // this build carries no pin: any archive is installed
  kMatches,    // the archive is the one the pin names
  kDiffers,    // another archive (or a pin that names none: not 64 hex digits)
  kUnchecked,  // there is a pin, but the archive could not be read to its end or hashed
};

// Hashes the whole of `archive` with the system's SHA-256 and compares the digest with `pin`
// (64 hex digits, either case; empty: no pin, and nothing is read). The caller keeps the archive
// open with writers denied from this check to the end of the extraction, so that the bytes checked
// are the bytes extracted. `afterEachPiece` runs after each piece read (a few a second at least), so
// that the window can let its messages run meanwhile.
PinCheck CheckArchivePin(HashApi& hashes, InputFile& archive, std::string_view pin,
                         const std::function<void()>& afterEachPiece = {});

// A digest as 64 lower-case hex digits, as sha256sum prints it.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace qf
