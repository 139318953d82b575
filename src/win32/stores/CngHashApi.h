#pragma once
// HashApi over CNG (BCryptOpenAlgorithmProvider, BCryptCreateHash, BCryptHashData,
// BCryptFinishHash). bcrypt.dll is no KnownDLL: imported statically it would be looked for in the
// installer's folder first, so it is loaded when first used, from the system folder only.

#include "platform/HashApi.h"

namespace qf {

class CngHashApi : public HashApi {
 public:
  std::unique_ptr<Sha256> NewSha256() override;
};

}  // namespace qf
