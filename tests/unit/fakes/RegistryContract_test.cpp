#include "fakes/RegistryContract.h"

#include <gtest/gtest.h>

#include "fakes/FakeRegistry.h"

namespace qf {
namespace {

// The same table runs under Wine over the Win32 adapter and the real registry.
TEST(FakeRegistry, KeepsTheRegistryContract) {
  FakeRegistry registry;
  const std::string scratch = "Software\\QuillfenContract";
  registry.AddKey("HKCU\\" + scratch);
  const auto failures = CheckRegistryContract(
      registry, kHkeyCurrentUser, scratch, [&](const std::string& name, const std::string& text) {
        registry.PutValue("HKCU\\" + scratch, name, kRegSz,
                          std::vector<std::uint8_t>(text.begin(), text.end()));
      });
  EXPECT_EQ(failures, std::vector<std::string>{}) << registry.Dump();
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace qf
