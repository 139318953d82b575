#pragma once
// The binding of a distribution to its archive. scripts/make-dist.sh records in the installer it
// assembles the SHA-256 of the quillfen.zip it assembles beside it; an installer that carries such a
// record installs that archive only. A build with no record installs any archive.

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/HashApi.h"

namespace qf {

enum class PinCheck {
  kNoRecord,   // this build carries no record: any archive is installed
  kMatches,    // the archive is the one the record names
  kDiffers,    // another archive (or a record that names none: not 64 hex digits)
  kUnchecked,  // there is a record, but the archive could not be read to its end or hashed
};

// Hashes the whole of `archive` with the system's SHA-256 and compares the digest with `record`
// (64 hex digits, either case; empty: no record, and nothing is read). The caller keeps the archive
// open with writers denied from this check to the end of the extraction, so that the bytes checked
// are the bytes extracted. `afterEachPiece` runs after each piece read (a few a second at least), so
// that the window can let its messages run meanwhile.
PinCheck CheckArchivePin(HashApi& hashes, InputFile& archive, std::string_view record,
                         const std::function<void()>& afterEachPiece = {});

// A digest as 64 lower-case hex digits, as sha256sum prints it.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace qf
