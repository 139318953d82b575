// The extended-length form of a long path, as the Win32 adapter hands it to the system.
#include "platform/ExtendedPath.h"

#include <gtest/gtest.h>

#include <string>

namespace qf {
namespace {

TEST(ExtendedLengthPath, ExtendsFullPathsAndLeavesEverythingElseAsItIs) {
  struct Case {
    const char* name;
    std::string fullPath, extended;
  };
  const Case cases[] = {
      {"a drive path", "C:\\Program Files\\Tarnwick\\Quillfen\\x",
       "\\\\?\\C:\\Program Files\\Tarnwick\\Quillfen\\x"},
      {"a drive root", "D:\\", "\\\\?\\D:\\"},
      {"a lower-case drive", "c:\\juegos", "\\\\?\\c:\\juegos"},
      {"a share", "\\\\servidor\\juegos\\Tarnwick\\Quillfen",
       "\\\\?\\UNC\\servidor\\juegos\\Tarnwick\\Quillfen"},
      {"a share's root", "\\\\servidor\\juegos", "\\\\?\\UNC\\servidor\\juegos"},
      {"already extended", "\\\\?\\C:\\x", "\\\\?\\C:\\x"},
      {"already extended, a share", "\\\\?\\UNC\\servidor\\juegos\\x", "\\\\?\\UNC\\servidor\\juegos\\x"},
      {"a device path", "\\\\.\\C:", "\\\\.\\C:"},
      {"relative: not full, left for the system", "datos\\x", "datos\\x"},
      {"drive-relative", "C:datos", "C:datos"},
      {"rooted on the current drive", "\\datos", "\\datos"},
      {"a server with no share", "\\\\servidor", "\\\\servidor"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedLengthPath(c.fullPath), c.extended) << c.name;
}

}  // namespace
}  // namespace qf
