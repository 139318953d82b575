#pragma once
// Whether a program's file is, byte for byte, the one the system loaded: its bytes against the
// image the loader made of it, read as the PE format lays both out. Plain bytes on both sides, so
// that it runs and is tested anywhere; the Win32 side hands it the running image.

#include <cstdint>
#include <span>
#include <string>

namespace qf {

enum class ImageDifference {
  kNone,
  kNoImage,          // no copy of the loaded image to compare with
  kNotAProgram,      // the file is not a PE image, or its tables point outside it
  kUnknownTables,    // tables the loader would act on that this check cannot undo (bound imports,
                     // imports without their own name list, kinds of relocation other than x86's)
  kHeaders,          // a header byte (DOS and PE headers, the section table)
  kSection,          // a byte of a section's data
  kOutsideSections,  // bytes no header and no section holds, but the signature's table where the
                     // header puts it
};

struct ImageComparison {
  ImageDifference difference = ImageDifference::kNone;
  std::string section;      // kSection: the section's name
  std::uint64_t where = 0;  // kHeaders, kOutsideSections: the file offset; kSection: the RVA
};

// `file`: the program's file. `image`: the loaded image from its first byte (the headers) to its
// SizeOfImage, as it stood before any of the program's own code ran, the loader's writes in it;
// `loadedAt`: the address it was loaded at. Every byte of the file must be what the image holds:
// the headers (ImageBase may hold the file's value or `loadedAt`), and each section's data, the
// loader's writes undone from the file's own tables: the base relocations applied to the file's
// bytes, the import address table's slots, the TLS index and the security cookie taken as the
// loader left them (their file values are never read). Past the sections only these may follow:
// the COFF string table where the file header puts it, holding the long section names and nothing
// else (the linker's, for .gnu_debuglink), zeros to the next 8-byte boundary, and the signature's
// certificate table, at the offset and of the size the header's security directory names, ending
// the file.
ImageComparison CompareWithLoadedImage(std::span<const std::uint8_t> file,
                                       std::span<const std::uint8_t> image, std::uint64_t loadedAt);

}  // namespace qf
