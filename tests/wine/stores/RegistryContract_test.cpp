// The registry contract over the Win32 adapter, against Wine's real registry. The table works in a
// scratch key of its own (wine/ScratchKey.h), removed with everything in it afterwards.
#include "fakes/RegistryContract.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/Utf.h"
#include "win32/stores/Win32Registry.h"
#include "wine/ScratchKey.h"

namespace qf {
namespace {

using winetest::RawKeyExists;
using winetest::ScratchKey;

TEST(Win32Registry, KeepsTheRegistryContract) {
  std::string path;
  {
    ScratchKey scratch;
    path = Narrow(scratch.WidePath());
    ASSERT_TRUE(scratch.Exists());
    Win32Registry registry;
    const auto failures = CheckRegistryContract(
        registry, kHkeyCurrentUser, path,
        [&](const std::string& name, const std::string& text) { scratch.StoreTextWithoutZero(name, text); });
    EXPECT_EQ(failures, std::vector<std::string>{});
  }
  EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Widen(path))) << "the scratch key is left behind";
}

}  // namespace
}  // namespace qf
