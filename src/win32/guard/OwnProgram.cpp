#include "win32/guard/OwnProgram.h"

#include <windows.h>

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "win32/GrowingBuffer.h"
#include "win32/ScopedHandle.h"
#include "win32/files/Win32Files.h"

namespace qf {

namespace {

// The installer is well under this; a larger file at its name is not it.
constexpr std::uint64_t kLargestProgram = 64u << 20;

// The image as the loader left it, before the program's own start-up code wrote its data: the
// headers and every readable section, at their places. Taken once, kept for the run.
const std::uint8_t* loadedImage = nullptr;
std::size_t loadedImageSize = 0;

void NTAPI CopyLoadedImage(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH || loadedImage != nullptr) return;
  const auto* base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const std::size_t size = nt->OptionalHeader.SizeOfImage;
  auto* copy =
      static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (copy == nullptr) return;
  std::memcpy(copy, base, std::min<std::size_t>(nt->OptionalHeader.SizeOfHeaders, size));
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if ((section->Characteristics & IMAGE_SCN_MEM_READ) == 0 || section->VirtualAddress >= size) continue;
    const std::size_t length =
        std::min<std::size_t>(section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData,
                              size - section->VirtualAddress);
    std::memcpy(copy + section->VirtualAddress, base + section->VirtualAddress, length);
  }
  loadedImage = copy;
  loadedImageSize = size;
}

// The loader calls the program's TLS callbacks, in the order of their sections' names, before its
// entry point: this one comes before the C runtime's own (.CRT$XLC), so nothing of the program has
// run yet.
__attribute__((used, section(".CRT$XLB"))) PIMAGE_TLS_CALLBACK copyLoadedImageCallback = CopyLoadedImage;

}  // namespace

std::unique_ptr<HeldFile> HoldOwnProgram(OwnProgramProblem& problem, ImageComparison& difference) {
  problem = OwnProgramProblem::kNotOpened;
  difference = {};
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
  difference = CompareWithLoadedImage(bytes, std::span(loadedImage, loadedImage ? loadedImageSize : 0),
                                      reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)));
  if (difference.difference != ImageDifference::kNone) {
    problem = OwnProgramProblem::kNotTheRunningProgram;
    return nullptr;
  }
  problem = OwnProgramProblem::kNone;
  return std::make_unique<HeldFile>(std::move(input), IdOf(*information));
}

}  // namespace qf
