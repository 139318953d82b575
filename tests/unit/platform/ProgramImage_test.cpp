// The check of the installer's own file, on the real built installers (build/win64's and
// build/win32's quillfen-setup.exe): each loaded as a loader loads it (here, below: sections at
// their addresses, relocated, the import slots and the TLS index written), then the file and
// altered copies of it compared with that image.

#include "platform/ProgramImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace qf {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t Get(const Bytes& b, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | b.at(at + i);
  return value;
}
void Put(Bytes& b, std::size_t at, int width, std::uint64_t value) {
  for (int i = 0; i < width; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// The PE layout, read here on its own so that the check is not tested with its own reading.
struct Pe {
  explicit Pe(const Bytes& b) {
    nt = Get(b, 0x3C, 4);
    optional = nt + 24;
    plus = Get(b, optional, 2) == 0x20b;
    width = plus ? 8 : 4;
    imageBaseAt = optional + (plus ? 24 : 28);
    directories = optional + (plus ? 112 : 96);
    const std::size_t table = optional + Get(b, nt + 20, 2);
    for (std::size_t i = 0; i < Get(b, nt + 6, 2); ++i) {
      const std::size_t at = table + 40 * i;
      sections.push_back({std::string(reinterpret_cast<const char*>(&b[at]),
                                      strnlen(reinterpret_cast<const char*>(&b[at]), 8)),
                          Get(b, at + 8, 4), Get(b, at + 12, 4), Get(b, at + 16, 4), Get(b, at + 20, 4)});
    }
  }
  struct Section {
    std::string name;
    std::uint64_t virtualSize, rva, rawSize, rawOffset;
    std::uint64_t Mapped() const { return std::min(virtualSize, rawSize); }
  };
  const Section* Named(const std::string& name) const {
    for (const Section& s : sections)
      if (s.name == name) return &s;
    return nullptr;
  }
  std::uint64_t FileOffset(std::uint64_t rva) const {
    for (const Section& s : sections)
      if (rva >= s.rva && rva < s.rva + s.rawSize) return s.rawOffset + (rva - s.rva);
    return 0;
  }
  std::uint64_t Directory(int i, int half = 0) const { return directories + 8 * i + 4 * half; }
  std::size_t nt, optional, imageBaseAt, directories;
  bool plus;
  int width;
  std::vector<Section> sections;
};

// What a loader does with the file at `loadedAt`: the headers and the sections' data at their
// addresses, the base relocations applied, each import slot given an address, the TLS index set;
// `writesImageBase`: the headers' ImageBase set to where it landed, as some loaders do.
Bytes Load(const Bytes& file, std::uint64_t loadedAt, bool writesImageBase) {
  const Pe pe(file);
  const std::uint64_t base = Get(file, pe.imageBaseAt, pe.width);
  Bytes image(Get(file, pe.optional + 56, 4), 0);
  std::copy_n(file.begin(), Get(file, pe.optional + 60, 4), image.begin());
  for (const auto& s : pe.sections)
    std::copy_n(file.begin() + s.rawOffset, s.Mapped(), image.begin() + s.rva);
  const std::uint64_t delta = loadedAt - base;
  const std::uint64_t relocs = Get(file, pe.Directory(5), 4), relocsSize = Get(file, pe.Directory(5, 1), 4);
  for (std::uint64_t at = relocs; at < relocs + relocsSize;) {
    const std::uint64_t page = Get(image, at, 4), size = Get(image, at + 4, 4);
    for (std::uint64_t e = at + 8; e < at + size; e += 2) {
      const std::uint64_t entry = Get(image, e, 2), where = page + (entry & 0xFFF);
      if (entry >> 12 == 10) Put(image, where, 8, Get(image, where, 8) + delta);
      if (entry >> 12 == 3) Put(image, where, 4, Get(image, where, 4) + delta);
    }
    at += size;
  }
  std::uint64_t resolved = pe.plus ? 0x7FFB00000000 : 0x76000000;
  for (std::uint64_t d = Get(file, pe.Directory(1), 4); Get(image, d + 16, 4) != 0; d += 20) {
    for (std::uint64_t n = Get(image, d, 4), a = Get(image, d + 16, 4); Get(image, n, pe.width) != 0;
         n += pe.width, a += pe.width) {
      Put(image, a, pe.width, resolved += 0x40);
    }
  }
  if (const std::uint64_t tls = Get(file, pe.Directory(9), 4); tls != 0) {
    Put(image, Get(file, pe.FileOffset(tls) + 2 * pe.width, pe.width) - base, 4, 1);
  }
  if (writesImageBase) Put(image, pe.imageBaseAt, pe.width, loadedAt);
  return image;
}

// A signed copy: the certificate table appended at an 8-byte boundary, where the security
// directory says, as signing tools append it.
Bytes Signed(Bytes file) {
  const Pe pe(file);
  file.resize((file.size() + 7) / 8 * 8, 0);
  const std::size_t table = file.size();
  const std::size_t length = 8 + 0x30;
  Bytes certificate(length, 0x5A);
  Put(certificate, 0, 4, length);
  Put(certificate, 4, 2, 0x0200);  // WIN_CERT_REVISION_2_0
  Put(certificate, 6, 2, 0x0002);  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
  file.insert(file.end(), certificate.begin(), certificate.end());
  Put(file, pe.Directory(4), 4, table);
  Put(file, pe.Directory(4, 1), 4, length);
  return file;
}

Bytes Built(const std::string& build) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/build/" + build + "/quillfen-setup.exe", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t LoadedAt(const Bytes& file, bool moved) {
  const Pe pe(file);
  return Get(file, pe.imageBaseAt, pe.width) + (moved ? (pe.plus ? 0x5A0000000 : 0x1230000) : 0);
}

class BuiltProgram : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    file_ = Built(GetParam());
    if (file_.empty())
      GTEST_SKIP() << "build/" << GetParam() << "/quillfen-setup.exe is not built (scripts/build.sh "
                   << GetParam() << ")";
  }
  Bytes file_;
};

TEST_P(BuiltProgram, IsTheImageItLoadsAsWhereverItLandsAndSignedToo) {
  for (const bool moved : {false, true}) {
    for (const bool writesImageBase : {false, true}) {
      for (const bool sign : {false, true}) {
        const Bytes file = sign ? Signed(file_) : file_;
        const std::uint64_t at = LoadedAt(file, moved);
        const ImageComparison result = CompareWithLoadedImage(file, Load(file, at, writesImageBase), at);
        EXPECT_EQ(result.difference, ImageDifference::kNone)
            << "moved " << moved << ", ImageBase written " << writesImageBase << ", signed " << sign << ": "
            << result.section << " 0x" << std::hex << result.where;
      }
    }
  }
}

TEST_P(BuiltProgram, NoImageToCompareWithIsNoMatch) {
  EXPECT_EQ(CompareWithLoadedImage(file_, {}, LoadedAt(file_, false)).difference, ImageDifference::kNoImage);
}

// A byte of the section in its middle, changed.
void ChangeSection(Bytes& file, const std::string& name) {
  const Pe pe(file);
  const Pe::Section* s = pe.Named(name);
  ASSERT_NE(s, nullptr) << name;
  file.at(s->rawOffset + s->Mapped() / 2) ^= 0x01;
}

// The name of the first DLL the program imports, overwritten with another DLL's.
void RedirectImport(Bytes& file) {
  const Pe pe(file);
  const std::uint64_t descriptor = pe.FileOffset(Get(file, pe.Directory(1), 4));
  const std::uint64_t name = pe.FileOffset(Get(file, descriptor + 12, 4));
  const std::string planted = "UXTHEME.dll";
  const std::size_t length = strnlen(reinterpret_cast<const char*>(&file[name]), 64);
  ASSERT_GE(length, 6u);
  std::memcpy(&file[name], planted.data(), std::min(length, planted.size()));
  if (length > planted.size()) file[name + planted.size()] = 0;
}

TEST_P(BuiltProgram, AnAlteredCopyIsRefusedAndTheRefusalSaysWhere) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> alter;
    ImageDifference difference;
    const char* section;  // kSection: the section named; null: any
    bool signedFirst = false;
  };
  const Case cases[] = {
      {"an import redirected to another DLL", RedirectImport, ImageDifference::kSection, ".idata"},
      {"a .data byte", [](Bytes& f) { ChangeSection(f, ".data"); }, ImageDifference::kSection, ".data"},
      {"a resource byte", [](Bytes& f) { ChangeSection(f, ".rsrc"); }, ImageDifference::kSection, ".rsrc"},
      {"a .text byte", [](Bytes& f) { ChangeSection(f, ".text"); }, ImageDifference::kSection, ".text"},
      {"an .rdata byte", [](Bytes& f) { ChangeSection(f, ".rdata"); }, ImageDifference::kSection, ".rdata"},
      // The relocations then move other bytes: the first of them tells.
      {"a base relocation", [](Bytes& f) { ChangeSection(f, ".reloc"); }, ImageDifference::kSection, nullptr},
      {"ASLR and DEP cleared",
       [](Bytes& f) {
         const Pe pe(f);
         Put(f, pe.optional + 70, 2, Get(f, pe.optional + 70, 2) & ~0x0140u);
       },
       ImageDifference::kHeaders, ""},
      {"bytes appended after the last section",
       [](Bytes& f) {
         f.insert(f.end(), {'M', 'Z', 0x90, 0, 3, 0, 0, 0});
       },
       ImageDifference::kOutsideSections, ""},
      {"a zero byte appended", [](Bytes& f) { f.push_back(0); }, ImageDifference::kOutsideSections, ""},
      {"a signed copy with a byte past its certificate table", [](Bytes& f) { f.push_back(0); },
       ImageDifference::kOutsideSections, "", true},
      {"a signed copy whose certificate table is not where the header says",
       [](Bytes& f) {
         const Pe pe(f);
         f.insert(f.begin() + Get(f, pe.Directory(4), 4), 8, std::uint8_t{0});
         f.resize(f.size() - 8);
       },
       ImageDifference::kOutsideSections, "", true},
  };
  for (const Case& c : cases) {
    const Bytes running = c.signedFirst ? Signed(file_) : file_;
    Bytes copy = running;
    c.alter(copy);
    ASSERT_NE(copy, running) << c.what;
    const std::uint64_t at = LoadedAt(running, true);
    const ImageComparison result = CompareWithLoadedImage(copy, Load(running, at, false), at);
    EXPECT_EQ(result.difference, c.difference) << c.what << ": " << result.section;
    if (c.section != nullptr && c.difference == ImageDifference::kSection) {
      EXPECT_EQ(result.section, c.section) << c.what;
    }
  }
}

// Cut short, or with its tables pointing anywhere: refused, and nothing read outside the bytes.
TEST_P(BuiltProgram, ABrokenCopyIsRefusedWithoutReadingPastIt) {
  const Pe pe(file_);
  const std::uint64_t at = LoadedAt(file_, true);
  const Bytes image = Load(file_, at, false);
  const std::uint64_t descriptor = pe.FileOffset(Get(file_, pe.Directory(1), 4));
  std::vector<std::pair<std::string, Bytes>> broken;
  for (const std::size_t size :
       {std::size_t{64}, std::size_t{0x200}, std::size_t{0x400}, file_.size() / 2, file_.size() - 1}) {
    broken.emplace_back("cut at " + std::to_string(size), Bytes(file_.begin(), file_.begin() + size));
  }
  for (const int field : {12, 16}) {  // the DLL's name, the import slots
    Bytes copy = file_;
    Put(copy, descriptor + field, 4, 0xFFFFFFF0u);
    broken.emplace_back("an import's field " + std::to_string(field) + " far outside", copy);
  }
  Bytes lfanew = file_;
  Put(lfanew, 0x3C, 4, 0xFFFFFFF0u);
  broken.emplace_back("the PE header far outside", lfanew);
  for (const auto& [what, copy] : broken) {
    EXPECT_NE(CompareWithLoadedImage(copy, image, at).difference, ImageDifference::kNone) << what;
  }
}

// The import slots hold, in the file, what the loader overwrites without reading (the names come
// from the import's own list): they are left out, and nothing else is.
TEST_P(BuiltProgram, OnlyTheSlotsTheLoaderOverwritesAreLeftOut) {
  const Pe pe(file_);
  const std::uint64_t descriptor = pe.FileOffset(Get(file_, pe.Directory(1), 4));
  const std::uint64_t slot = pe.FileOffset(Get(file_, descriptor + 16, 4));
  const std::uint64_t name = pe.FileOffset(Get(file_, descriptor, 4));
  const std::uint64_t at = LoadedAt(file_, true);
  const Bytes image = Load(file_, at, true);
  Bytes slotChanged = file_;
  slotChanged.at(slot + 1) ^= 0x10;
  EXPECT_EQ(CompareWithLoadedImage(slotChanged, image, at).difference, ImageDifference::kNone);
  Bytes nameListChanged = file_;
  nameListChanged.at(name + 1) ^= 0x10;
  EXPECT_EQ(CompareWithLoadedImage(nameListChanged, image, at).difference, ImageDifference::kSection);
}

INSTANTIATE_TEST_SUITE_P(Installers, BuiltProgram, testing::Values("win64", "win32"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST(ProgramImage, WhatIsNoProgramIsNoMatch) {
  const Bytes image(4096, 0);
  for (const Bytes& file : {Bytes{}, Bytes{'M', 'Z'}, Bytes(4096, 0), Bytes(4096, 'M')}) {
    EXPECT_EQ(CompareWithLoadedImage(file, image, 0x400000).difference, ImageDifference::kNotAProgram);
  }
}

}  // namespace
}  // namespace qf
