#include "fakes/FileSystemContract.h"

#include <gtest/gtest.h>

#include "fakes/FakeFileSystem.h"

namespace qf {
namespace {

// The same table runs under Wine over the Win32 adapter.
TEST(FakeFileSystem, KeepsTheFileSystemContract) {
  FakeFileSystem files;
  files.AddFolder("C:\\Scratch");
  const auto failures = CheckFileSystemContract(files, "C:\\Scratch", [&files](const std::string& path) {
    files.SetAttributes(path, kAttrReadOnly | kAttrArchive);
  });
  EXPECT_EQ(failures, std::vector<std::string>{}) << files.Dump();
  EXPECT_EQ(files.OpenFiles(), 0);
  EXPECT_EQ(files.OpenListings(), 0);
}

}  // namespace
}  // namespace qf
