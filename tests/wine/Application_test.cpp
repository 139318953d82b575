// The text of the box that ends the program when start-up fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "toolkit/TRegistry.h"
#include "win32/OsError.h"
#include "win32/StartupError.h"

namespace qf {
namespace {

TEST(StartupErrorText, NamesTheErrorClassModuleAndAddress) {
  const void* address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x4015A0));
  const std::string zeros(2 * sizeof(void*) - 6, '0');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"registry error",
       StartupErrorText(ERegistryException("Failed to set data for 'Installed'"), "quillfen-setup.exe",
                        address),
       "Exception ERegistryException in module quillfen-setup.exe at " + zeros +
           "4015A0.\nFailed to set data for 'Installed'"},
      {"system error",
       StartupErrorText(EOSError("CreateWindowExW failed (1400)"), "quillfen-setup.exe", address),
       "Exception EOSError in module quillfen-setup.exe at " + zeros +
           "4015A0.\nCreateWindowExW failed (1400)"},
      {"standard library error", StartupErrorText(std::bad_alloc(), "setup.exe", address),
       "Exception bad_alloc in module setup.exe at " + zeros + "4015A0.\nstd::bad_alloc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(ExeFileName, IsTheFullPathOfTheRunningProgram) {
  const std::string path = ExeFileName();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path[1], ':') << path;
  EXPECT_EQ(path.substr(path.size() - 14), "wine_tests.exe") << path;
}

}  // namespace
}  // namespace qf
