// The Win32 file-system adapter's file reads and writes, against Wine's real files: the archive
// extraction streams through these.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FileSystemContract.h"
#include "platform/WriteBuffer.h"
#include "win32/files/Win32FileSystem.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::RawAttributes;
using winetest::RawExists;
using winetest::RawReadFile;
using winetest::RawWriteFile;
using winetest::ScratchFolder;

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch{"files"};
  Win32FileSystem files;
};

// Small pieces that gather in the buffer, pieces that overflow it and pieces bigger than it must all
// land in order.
TEST_F(FilesTest, WritesOfEverySizeLandInOrderAndReadBackAtAnyOffset) {
  const std::size_t kBuffer = WriteBuffer::kSize;
  const std::size_t pieces[] = {1, 7, 4096, kBuffer - 4104, 1, kBuffer, 3 * kBuffer + 5, 100, kBuffer - 1, 2};
  std::string expected;
  {
    auto out = files.CreateForWrite(scratch.Path("datos.bin"));
    ASSERT_NE(out, nullptr);
    unsigned seed = 1;
    for (const std::size_t size : pieces) {
      const std::string piece = Pattern(size, seed++);
      ASSERT_TRUE(out->Write(piece.data(), piece.size())) << size;
      expected += piece;
    }
    ASSERT_TRUE(out->Close());
  }
  EXPECT_TRUE(RawReadFile(scratch.Path("datos.bin")) == expected) << "the bytes on disk differ";

  auto in = files.OpenForRead(scratch.Path("datos.bin"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Size(), expected.size());
  struct Read {
    std::uint64_t offset;
    std::size_t count;
    bool ok;
  };
  const std::uint64_t size = expected.size();
  const Read reads[] = {{0, 16, true},
                        {kBuffer - 3, 9, true},
                        {size - 22, 22, true},
                        {size, 0, true},
                        {size - 21, 22, false},
                        {size + 10, 1, false},
                        {5, static_cast<std::size_t>(size - 5), true}};
  for (const auto& read : reads) {
    std::string got(read.count, '\0');
    EXPECT_EQ(in->ReadAt(read.offset, got.data(), got.size()), read.ok) << read.offset << "+" << read.count;
    if (read.ok)
      EXPECT_TRUE(got == expected.substr(read.offset, read.count)) << read.offset << "+" << read.count;
  }
}

TEST_F(FilesTest, ThreadsReadingOneOpenFileAtTheirOwnOffsetsEachGetTheirOwnBytes) {
  // The extraction's workers and the archive's check read one handle at once: a read that went by
  // the handle's shared position would hand one thread the bytes another asked for.
  const std::string expected = Pattern(1 << 20, 7);
  ASSERT_TRUE(RawWriteFile(scratch.Path("archivo.bin"), expected));
  auto in = files.OpenForRead(scratch.Path("archivo.bin"));
  ASSERT_NE(in, nullptr);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      std::string got(4093, '\0');
      for (std::uint64_t offset = static_cast<std::uint64_t>(t) * 977; offset + got.size() <= expected.size();
           offset += 4 * 4093) {
        if (!in->ReadAt(offset, got.data(), got.size()) || got != expected.substr(offset, got.size()))
          ++wrong[t];
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(FilesTest, CreateForWriteTruncatesAndAFileDroppedWithoutCloseKeepsItsBytes) {
  ASSERT_TRUE(RawWriteFile(scratch.Path("a.txt"), "una línea bastante más larga"));
  {
    auto out = files.CreateForWrite(scratch.Path("a.txt"));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->Write("corta", 5));
  }
  EXPECT_EQ(RawReadFile(scratch.Path("a.txt")), "corta");
}

TEST_F(FilesTest, ReadOnlyFileIsNeitherOverwrittenNorDeleted) {
  ASSERT_TRUE(RawWriteFile(scratch.Path("solo.txt"), "original"));
  ASSERT_TRUE(SetFileAttributesW(Widen(scratch.Path("solo.txt")).c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(files.CreateForWrite(scratch.Path("solo.txt")), nullptr);
  EXPECT_FALSE(files.RemoveFile(scratch.Path("solo.txt")));
  EXPECT_EQ(RawReadFile(scratch.Path("solo.txt")), "original");
  EXPECT_TRUE(files.Attributes(scratch.Path("solo.txt")) & kAttrReadOnly);
}

TEST_F(FilesTest, FailuresComeBackAsResults) {
  EXPECT_EQ(files.OpenForRead(scratch.Path("no-existe.bin")), nullptr);
  EXPECT_EQ(files.OpenForRead(scratch.Path()), nullptr) << "a folder";
  EXPECT_EQ(files.CreateForWrite(scratch.Path("no-existe\\x.bin")), nullptr);
  EXPECT_EQ(files.ListFolder(scratch.Path("no-existe\\*.*")), nullptr);
  EXPECT_EQ(files.Attributes(scratch.Path("no-existe")), kInvalidAttributes);
  EXPECT_FALSE(files.MakeFolder(scratch.Path("no-existe\\sub")));
  EXPECT_TRUE(files.MakeFolder(scratch.Path("sub")));
  EXPECT_FALSE(files.MakeFolder(scratch.Path("sub"))) << "already there";
  EXPECT_TRUE(files.Attributes(scratch.Path("sub")) & kAttrDirectory);
}

TEST_F(FilesTest, ListingGivesEveryEntryWithItsAttributesAndNamesInUtf8) {
  ASSERT_TRUE(files.MakeFolder(scratch.Path(".cache")));
  ASSERT_TRUE(RawWriteFile(scratch.Path("Año.txt"), "x"));
  ASSERT_TRUE(RawWriteFile(scratch.Path("oculto"), "x"));
  ASSERT_TRUE(SetFileAttributesW(Widen(scratch.Path("oculto")).c_str(), FILE_ATTRIBUTE_HIDDEN));

  auto listing = files.ListFolder(scratch.Path("*.*"));
  ASSERT_NE(listing, nullptr);
  std::vector<std::string> seen;
  FolderEntry entry;
  while (listing->Next(entry)) {
    seen.push_back(entry.name);
    if (entry.name == ".cache") EXPECT_TRUE(entry.attributes & kAttrDirectory);
    if (entry.name == "oculto") EXPECT_TRUE(entry.attributes & kAttrHidden);
  }
  EXPECT_FALSE(listing->Next(entry)) << "stays at the end";
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{".", "..", ".cache", "Año.txt", "oculto"}));
}

TEST_F(FilesTest, CurrentFolderRoundTripsAndTheCurrentFolderCannotBeRemoved) {
  const std::string before = files.CurrentFolder();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(files.MakeFolder(scratch.Path("Peña")));
  ASSERT_TRUE(files.SetCurrentFolder(scratch.Path("Peña")));
  EXPECT_EQ(files.CurrentFolder(), scratch.Path("Peña"));
  EXPECT_FALSE(files.RemoveFolder(scratch.Path("Peña")));
  ASSERT_TRUE(files.SetCurrentFolder(before));
  EXPECT_TRUE(files.RemoveFolder(scratch.Path("Peña")));
  EXPECT_FALSE(RawExists(scratch.Path("Peña")));
  EXPECT_FALSE(files.SetCurrentFolder(scratch.Path("no-existe")));
}

// The table the fake file system is held to natively.
TEST_F(FilesTest, KeepsTheFileSystemContract) {
  const auto failures = CheckFileSystemContract(files, scratch.Path(), [](const std::string& path) {
    SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
  });
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// What stops a deletion is what InUse reports: another handle that shares no deletion or writing, or
// a running program; a read-only file or an open that shares everything is no use.
TEST_F(FilesTest, InUseTellsAFileHeldByAnotherHandleOrARunningProgram) {
  struct Case {
    const char* name;
    DWORD access, share;  // of the other handle; 0, 0: none
    bool readOnly;
    bool inUse;
  };
  const Case cases[] = {
      {"no other handle", 0, 0, false, false},
      {"open without sharing", GENERIC_READ, 0, false, true},
      {"open for reading, sharing reads and writes only", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
       false, true},
      {"open sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false,
       false},
      {"read-only, no other handle", 0, 0, true, false},
      {"read-only, open without sharing", GENERIC_READ, 0, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = scratch.Path("f" + std::to_string(n++) + ".dat");
    RawWriteFile(path, "datos");
    if (c.readOnly) SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE other = INVALID_HANDLE_VALUE;
    if (c.access != 0)
      other = CreateFileW(Widen(path).c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(files.InUse(path), c.inUse) << c.name;
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    EXPECT_FALSE(files.InUse(path)) << c.name << ", once released";
    SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  wchar_t self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  EXPECT_TRUE(files.InUse(Narrow(self))) << "this running program";
  EXPECT_FALSE(files.InUse(scratch.Path("nada.dat")));
}

}  // namespace
}  // namespace qf
