#include "platform/ProgramImage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/LittleEndian.h"

namespace qf {

namespace {

// Where the PE format keeps what is read here (offsets inside their structures).
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32 = 0x10b;
constexpr std::uint16_t kPe32Plus = 0x20b;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
enum Directory : std::size_t {
  kImport = 1,
  kSecurity = 4,
  kBaseRelocation = 5,
  kTls = 9,
  kLoadConfig = 10,
  kBound = 11
};
constexpr int kRelocationAbsolute = 0, kRelocationHighLow = 3, kRelocationDir64 = 10;

struct Section {
  std::string name;
  std::uint64_t rva, mapped, rawOffset, rawSize;
};

struct Layout {
  bool plus = false;        // PE32+ (64-bit addresses)
  std::uint64_t width = 4;  // of an address
  std::uint64_t imageBase = 0, imageBaseAt = 0;
  std::uint64_t sizeOfImage = 0, sizeOfHeaders = 0;
  std::uint64_t stringTable = 0, symbolCount = 0;  // the COFF symbol table's place, and its symbols
  std::vector<std::pair<std::uint64_t, std::uint64_t>> directories;  // RVA (file offset: security), size
  std::vector<Section> sections;
};

bool Fits(std::uint64_t at, std::uint64_t size, std::uint64_t total) {
  return at <= total && size <= total - at;
}

std::uint64_t Read(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t width) {
  if (!Fits(at, width, bytes.size())) return 0;
  if (width == 2) return ReadLe16(bytes.data() + at);
  return width == 8 ? ReadLe64(bytes.data() + at) : ReadLe32(bytes.data() + at);
}

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> file) {
  if (file.size() < 0x40 || Read(file, 0, 2) != 0x5A4D) return std::nullopt;  // "MZ"
  const std::uint64_t nt = Read(file, 0x3C, 4);
  if (!Fits(nt, 4 + kFileHeaderSize + 2, file.size()) || Read(file, nt, 4) != kPeSignature)
    return std::nullopt;
  const std::uint64_t sectionCount = Read(file, nt + 4 + 2, 2);
  const std::uint64_t optionalSize = Read(file, nt + 4 + 16, 2);
  const std::uint64_t optional = nt + 4 + kFileHeaderSize;
  Layout layout;
  layout.stringTable = Read(file, nt + 4 + 8, 4);
  layout.symbolCount = Read(file, nt + 4 + 12, 4);
  const std::uint64_t magic = Read(file, optional, 2);
  if (magic != kPe32 && magic != kPe32Plus) return std::nullopt;
  layout.plus = magic == kPe32Plus;
  layout.width = layout.plus ? 8 : 4;
  layout.imageBaseAt = optional + (layout.plus ? 24 : 28);
  const std::uint64_t countAt = optional + (layout.plus ? 108 : 92);
  const std::uint64_t directoriesAt = countAt + 4;
  if (!Fits(optional, optionalSize, file.size()) || directoriesAt > optional + optionalSize)
    return std::nullopt;
  layout.imageBase = Read(file, layout.imageBaseAt, layout.width);
  layout.sizeOfImage = Read(file, optional + 56, 4);
  layout.sizeOfHeaders = Read(file, optional + 60, 4);
  const std::uint64_t directoryCount = std::min<std::uint64_t>(Read(file, countAt, 4), 16);
  if (directoriesAt + directoryCount * 8 > optional + optionalSize) return std::nullopt;
  for (std::uint64_t i = 0; i < 16; ++i) {
    layout.directories.emplace_back(i < directoryCount ? Read(file, directoriesAt + i * 8, 4) : 0,
                                    i < directoryCount ? Read(file, directoriesAt + i * 8 + 4, 4) : 0);
  }
  const std::uint64_t table = optional + optionalSize;
  // The section table is part of the headers, and the headers of the file and of the image.
  if (table + sectionCount * kSectionHeaderSize > layout.sizeOfHeaders ||
      layout.sizeOfHeaders > file.size() || layout.sizeOfHeaders > layout.sizeOfImage) {
    return std::nullopt;
  }
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t at = table + i * kSectionHeaderSize;
    Section section;
    const char* name = reinterpret_cast<const char*>(file.data() + at);
    section.name.assign(name, strnlen(name, 8));
    const std::uint64_t virtualSize = Read(file, at + 8, 4);
    section.rva = Read(file, at + 12, 4);
    section.rawSize = Read(file, at + 16, 4);
    section.rawOffset = section.rawSize == 0 ? 0 : Read(file, at + 20, 4);
    // The loader maps a section's data up to its virtual size; a size of 0 means the data's.
    section.mapped = virtualSize == 0 ? section.rawSize : std::min(section.rawSize, virtualSize);
    if (!Fits(section.rawOffset, section.rawSize, file.size()) ||
        !Fits(section.rva, std::max(section.mapped, virtualSize), layout.sizeOfImage)) {
      return std::nullopt;
    }
    layout.sections.push_back(std::move(section));
  }
  return layout;
}

ImageComparison Differs(ImageDifference difference, std::uint64_t where, std::string section = {}) {
  return ImageComparison{difference, std::move(section), where};
}

// The bytes that the loader writes and whose file values it never reads: each as RVA and size.
struct LoaderWrites {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> slots;
  bool known = true;   // false: tables the loader acts on that are not undone here
  bool inside = true;  // false: a table points outside the image
};

LoaderWrites FindLoaderWrites(std::span<const std::uint8_t> mapped, const Layout& layout) {
  LoaderWrites writes;
  const std::uint64_t w = layout.width;
  const auto [imports, importsSize] = layout.directories[kImport];
  // Bound imports keep the file's import addresses when they match: those would then be read.
  if (layout.directories[kBound].first != 0) writes.known = false;
  for (std::uint64_t at = imports; imports != 0 && importsSize != 0; at += kImportDescriptorSize) {
    if (!Fits(at, kImportDescriptorSize, mapped.size())) {
      writes.inside = false;
      break;
    }
    const std::uint64_t names = Read(mapped, at, 4), stamp = Read(mapped, at + 4, 4);
    const std::uint64_t dll = Read(mapped, at + 12, 4), addresses = Read(mapped, at + 16, 4);
    if (names == 0 && dll == 0 && addresses == 0) break;
    // Without its own name list the loader reads the names from the slots it then overwrites.
    if (names == 0 || stamp != 0) {
      writes.known = false;
      break;
    }
    std::uint64_t count = 0;
    while (Fits(names + count * w, w, mapped.size()) && Read(mapped, names + count * w, w) != 0) ++count;
    if (!Fits(names + count * w, w, mapped.size()) || !Fits(addresses, count * w, mapped.size())) {
      writes.inside = false;
      break;
    }
    writes.slots.emplace_back(addresses, count * w);
  }
  // The addresses below are the file's, as linked for its ImageBase.
  const auto rvaOf = [&](std::uint64_t address) { return address - layout.imageBase; };
  if (const std::uint64_t tls = layout.directories[kTls].first; tls != 0) {
    const std::uint64_t index = Read(mapped, tls + 2 * w, w);
    if (index != 0) writes.slots.emplace_back(rvaOf(index), 4);
  }
  if (const std::uint64_t config = layout.directories[kLoadConfig].first; config != 0) {
    const std::uint64_t cookieAt = layout.plus ? 88 : 60;
    if (Read(mapped, config, 4) >= cookieAt + w) {
      const std::uint64_t cookie = Read(mapped, config + cookieAt, w);
      if (cookie != 0) writes.slots.emplace_back(rvaOf(cookie), w);
    }
  }
  for (const auto& [rva, size] : writes.slots) {
    if (!Fits(rva, size, mapped.size())) writes.inside = false;
  }
  return writes;
}

// Applies the file's base relocations, for an image moved by `delta`, to its mapped bytes.
// Nullopt: fine; otherwise what went wrong.
std::optional<ImageDifference> Relocate(std::vector<std::uint8_t>& mapped, const Layout& layout,
                                        std::uint64_t delta) {
  const auto [table, size] = layout.directories[kBaseRelocation];
  if (table == 0 || size == 0 || delta == 0) return std::nullopt;
  if (!Fits(table, size, mapped.size())) return ImageDifference::kNotAProgram;
  // Each block: the page's RVA, the block's size, then 16-bit entries (type, offset in the page).
  for (std::uint64_t at = table; at + 8 <= table + size;) {
    const std::uint64_t page = ReadLe32(mapped.data() + at), blockSize = ReadLe32(mapped.data() + at + 4);
    if (blockSize < 8 || at + blockSize > table + size) return ImageDifference::kNotAProgram;
    for (std::uint64_t entry = at + 8; entry + 2 <= at + blockSize; entry += 2) {
      const std::uint16_t value = ReadLe16(mapped.data() + entry);
      const int type = value >> 12;
      const std::uint64_t where = page + (value & 0x0FFF);
      if (type == kRelocationAbsolute) continue;
      const std::uint64_t width = type == kRelocationDir64 ? 8 : 4;
      if (type != kRelocationHighLow && type != kRelocationDir64) return ImageDifference::kUnknownTables;
      if (!Fits(where, width, mapped.size())) return ImageDifference::kNotAProgram;
      std::uint64_t word = width == 8 ? ReadLe64(mapped.data() + where) : ReadLe32(mapped.data() + where);
      word += delta;
      for (std::uint64_t i = 0; i < width; ++i)
        mapped[where + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    at += blockSize;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> FirstDifference(const std::uint8_t* a, const std::uint8_t* b,
                                             std::uint64_t size) {
  if (std::memcmp(a, b, size) == 0) return std::nullopt;
  return std::mismatch(a, a + size, b).first - a;
}

// Every file byte outside the headers and the sections' data: none, but the certificate table.
std::optional<std::uint64_t> FirstByteOutside(std::span<const std::uint8_t> file, const Layout& layout) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> held{{0, layout.sizeOfHeaders}};
  for (const Section& section : layout.sections) {
    if (section.rawSize != 0) held.emplace_back(section.rawOffset, section.rawOffset + section.rawSize);
    // The data past the virtual size is not mapped: only the linker's zero padding may be there.
    for (std::uint64_t i = section.mapped; i < section.rawSize; ++i) {
      if (file[section.rawOffset + i] != 0) return section.rawOffset + i;
    }
  }
  // The COFF string table where the file header puts it, with no symbols: it holds the long
  // section names ("/4" names the one at offset 4) and nothing else.
  if (layout.stringTable != 0) {
    const std::uint64_t table = layout.stringTable, size = Read(file, table, 4);
    if (layout.symbolCount != 0 || size < 4 || !Fits(table, size, file.size())) return table;
    std::vector<bool> named(size, false);
    for (const Section& section : layout.sections) {
      if (section.name.size() < 2 || section.name[0] != '/') continue;
      std::uint64_t at = 0;
      for (const char digit : section.name.substr(1)) at = at * 10 + static_cast<std::uint64_t>(digit - '0');
      for (; at >= 4 && at < size; ++at) {
        named[at] = true;
        if (file[table + at] == 0) break;
      }
    }
    for (std::uint64_t i = 4; i < size; ++i) {
      if (!named[i]) return table + i;
    }
    held.emplace_back(table, table + size);
  }
  std::sort(held.begin(), held.end());
  std::uint64_t end = 0;
  for (const auto& [from, to] : held) {
    if (from > end) return end;  // a gap between them
    end = std::max(end, to);
  }
  // Then zeros to the next 8-byte boundary, or none, and the certificate table, if any, at the end.
  const auto [table, size] = layout.directories[kSecurity];
  const std::uint64_t last = table == 0 && size == 0 ? file.size() : table;
  if (last < end || (last != end && last != (end + 7) / 8 * 8)) return end;
  for (std::uint64_t i = end; i < last; ++i) {
    if (file[i] != 0) return i;
  }
  if (last == file.size()) return std::nullopt;
  if (!Fits(table, size, file.size())) return table;
  if (table + size != file.size()) return table + size;
  // The table is its certificates, each its length, then zeros to an 8-byte boundary.
  for (std::uint64_t at = table; at < table + size;) {
    const std::uint64_t length = Read(file, at, 4);
    if (length < 8 || !Fits(at, length, table + size)) return at;
    at += (length + 7) / 8 * 8;
    if (at > table + size) return table + size;
  }
  return std::nullopt;
}

}  // namespace

ImageComparison CompareWithLoadedImage(std::span<const std::uint8_t> file,
                                       std::span<const std::uint8_t> image, std::uint64_t loadedAt) {
  if (image.empty()) return Differs(ImageDifference::kNoImage, 0);
  const auto layout = ReadLayout(file);
  if (!layout) return Differs(ImageDifference::kNotAProgram, 0);
  if (image.size() < layout->sizeOfHeaders) return Differs(ImageDifference::kHeaders, 0);

  // The headers, but for ImageBase, where a loader may have written the address it chose.
  std::vector<std::uint8_t> headers(file.begin(), file.begin() + layout->sizeOfHeaders);
  const std::uint64_t w = layout->width;
  const std::uint64_t loadedField = w == 8 ? loadedAt : (loadedAt & 0xFFFFFFFFu);
  if (Read(image, layout->imageBaseAt, w) == loadedField) {
    std::copy(image.begin() + layout->imageBaseAt, image.begin() + layout->imageBaseAt + w,
              headers.begin() + layout->imageBaseAt);
  }
  if (const auto at = FirstDifference(headers.data(), image.data(), headers.size())) {
    return Differs(ImageDifference::kHeaders, *at);
  }
  if (image.size() < layout->sizeOfImage) return Differs(ImageDifference::kHeaders, 0);

  // The file laid out as the loader lays it out, its tables read before it is relocated.
  std::vector<std::uint8_t> mapped(layout->sizeOfImage, 0);
  std::copy(headers.begin(), headers.end(), mapped.begin());
  for (const Section& section : layout->sections) {
    std::copy(file.begin() + section.rawOffset, file.begin() + section.rawOffset + section.mapped,
              mapped.begin() + section.rva);
  }
  const LoaderWrites writes = FindLoaderWrites(mapped, *layout);
  if (!writes.inside) return Differs(ImageDifference::kNotAProgram, 0);
  if (!writes.known) return Differs(ImageDifference::kUnknownTables, 0);
  const std::uint64_t delta = (loadedAt - layout->imageBase) & (w == 8 ? ~0ull : 0xFFFFFFFFull);
  if (const auto wrong = Relocate(mapped, *layout, delta)) return Differs(*wrong, 0);
  for (const auto& [rva, size] : writes.slots) {
    std::copy(image.begin() + rva, image.begin() + rva + size, mapped.begin() + rva);
  }

  for (const Section& section : layout->sections) {
    if (const auto at =
            FirstDifference(mapped.data() + section.rva, image.data() + section.rva, section.mapped)) {
      return Differs(ImageDifference::kSection, section.rva + *at, section.name);
    }
  }
  if (const auto at = FirstByteOutside(file, *layout)) return Differs(ImageDifference::kOutsideSections, *at);
  return {};
}

}  // namespace qf
