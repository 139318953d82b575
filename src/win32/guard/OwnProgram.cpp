#include "win32/guard/OwnProgram.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "win32/GrowingBuffer.h"
#include "win32/ScopedHandle.h"
#include "win32/files/Win32Files.h"

namespace qf {

namespace {

// The installer is well under this; a larger file at its name is not it.
constexpr std::uint64_t kLargestProgram = 64u << 20;

template <class T>
bool ReadStruct(const std::vector<std::uint8_t>& bytes, std::size_t at, T& out) {
  if (at > bytes.size() || sizeof(T) > bytes.size() - at) return false;
  std::memcpy(&out, bytes.data() + at, sizeof(T));
  return true;
}

// Applies the running image's relocations to the file's copy of a section, so that both hold the
// same addresses; memory is only read. Only the kinds PE32 and PE32+ programs use.
void Relocate(std::vector<std::uint8_t>& section, DWORD sectionRva, const std::uint8_t* image, DWORD relocRva,
              DWORD relocSize, std::int64_t delta) {
  if (delta == 0 || relocRva == 0) return;
  const std::uint8_t* at = image + relocRva;
  const std::uint8_t* end = at + relocSize;
  while (at + sizeof(IMAGE_BASE_RELOCATION) <= end) {
    IMAGE_BASE_RELOCATION block;
    std::memcpy(&block, at, sizeof block);
    if (block.SizeOfBlock < sizeof block || at + block.SizeOfBlock > end) return;
    const auto* entries = reinterpret_cast<const WORD*>(at + sizeof block);
    const std::size_t count = (block.SizeOfBlock - sizeof block) / sizeof(WORD);
    for (std::size_t i = 0; i < count; ++i) {
      const int type = entries[i] >> 12;
      const DWORD rva = block.VirtualAddress + (entries[i] & 0x0FFF);
      if (rva < sectionRva) continue;
      const std::size_t offset = rva - sectionRva;
      if (type == IMAGE_REL_BASED_DIR64 && offset + 8 <= section.size()) {
        std::uint64_t value;
        std::memcpy(&value, section.data() + offset, 8);
        value += static_cast<std::uint64_t>(delta);
        std::memcpy(section.data() + offset, &value, 8);
      } else if (type == IMAGE_REL_BASED_HIGHLOW && offset + 4 <= section.size()) {
        std::uint32_t value;
        std::memcpy(&value, section.data() + offset, 4);
        value += static_cast<std::uint32_t>(delta);
        std::memcpy(section.data() + offset, &value, 4);
      }
    }
    at += block.SizeOfBlock;
  }
}

// True when the file's bytes are the running program's: the same sections, each that the loader
// leaves alone equal to what is mapped.
bool IsTheRunningImage(const std::vector<std::uint8_t>& file) {
  const auto* image = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
  IMAGE_DOS_HEADER dos{};
  if (!ReadStruct(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
  IMAGE_NT_HEADERS fileNt{};
  if (!ReadStruct(file, static_cast<std::size_t>(dos.e_lfanew), fileNt) ||
      fileNt.Signature != IMAGE_NT_SIGNATURE)
    return false;
  const auto* running = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
  if (fileNt.FileHeader.NumberOfSections != running->FileHeader.NumberOfSections ||
      fileNt.OptionalHeader.SizeOfImage != running->OptionalHeader.SizeOfImage ||
      fileNt.OptionalHeader.CheckSum != running->OptionalHeader.CheckSum ||
      fileNt.OptionalHeader.AddressOfEntryPoint != running->OptionalHeader.AddressOfEntryPoint) {
    return false;
  }
  const std::int64_t delta = static_cast<std::int64_t>(
      reinterpret_cast<std::uintptr_t>(image) - static_cast<std::uintptr_t>(fileNt.OptionalHeader.ImageBase));
  const IMAGE_DATA_DIRECTORY& relocs = running->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(running);
  const std::size_t fileSections = static_cast<std::size_t>(dos.e_lfanew) +
                                   offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                                   fileNt.FileHeader.SizeOfOptionalHeader;
  int compared = 0;
  for (WORD i = 0; i < running->FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER fileSection{};
    if (!ReadStruct(file, fileSections + i * sizeof fileSection, fileSection)) return false;
    const IMAGE_SECTION_HEADER& mapped = sections[i];
    if (std::memcmp(&fileSection, &mapped, sizeof fileSection) != 0) return false;
    // What the loader writes (the import table, data) and what it may leave unmapped is not compared.
    if ((mapped.Characteristics & (IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_DISCARDABLE)) != 0 ||
        (mapped.Characteristics & IMAGE_SCN_MEM_READ) == 0 || mapped.SizeOfRawData == 0) {
      continue;
    }
    const DWORD size = std::min(mapped.SizeOfRawData, mapped.Misc.VirtualSize);
    if (mapped.PointerToRawData > file.size() || size > file.size() - mapped.PointerToRawData) return false;
    std::vector<std::uint8_t> bytes(file.begin() + mapped.PointerToRawData,
                                    file.begin() + mapped.PointerToRawData + size);
    Relocate(bytes, mapped.VirtualAddress, image, relocs.VirtualAddress, relocs.Size, delta);
    if (std::memcmp(bytes.data(), image + mapped.VirtualAddress, size) != 0) return false;
    ++compared;
  }
  return compared > 0;
}

}  // namespace

std::unique_ptr<HeldFile> HoldOwnProgram(OwnProgramProblem& problem) {
  problem = OwnProgramProblem::kNotOpened;
  const auto name =
      ReadGrowing([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
  if (!name) return nullptr;
  // Shared for reading only: while it is held no one writes it, deletes it or renames it.
  ScopedFileHandle file(CreateFileW(name->c_str(), GENERIC_READ | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const auto information = file ? FileInformation(file.Get()) : std::nullopt;
  if (!information) return nullptr;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(information->nFileSizeHigh) << 32) | information->nFileSizeLow;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, kLargestProgram)));
  auto input = MakeWin32InputFile(std::move(file), size);
  if (size > kLargestProgram || !input->ReadAt(0, bytes.data(), bytes.size())) return nullptr;
  if (!IsTheRunningImage(bytes)) {
    problem = OwnProgramProblem::kNotTheRunningProgram;
    return nullptr;
  }
  problem = OwnProgramProblem::kNone;
  return std::make_unique<HeldFile>(std::move(input), IdOf(*information));
}

}  // namespace qf
