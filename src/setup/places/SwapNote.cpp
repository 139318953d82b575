#include "setup/places/SwapNote.h"

#include <vector>

#include "platform/PathText.h"

namespace qf {

namespace {

// A bare name of a few dozen characters at most; a longer note is not one of ours.
constexpr std::uint64_t kLongestNote = 64;

std::string NotePath(const std::string& parent) { return parent + "\\" + kSwapNoteName; }

bool IsAsideName(const std::string& name) {
  if (!StartsWithNoCase(name, kAsidePrefix) || name.size() == std::string(kAsidePrefix).size()) return false;
  for (const char c : name) {
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return name != "." && name != "..";
}

}  // namespace

bool WriteSwapNote(FileSystem& files, const std::string& parent, const std::string& asideName) {
  const std::string note = NotePath(parent);
  auto out = files.CreateForWrite(note);
  if (!out) return false;
  const bool written = out->Write(asideName.data(), asideName.size());
  if (out->Close() && written) return true;
  files.RemoveFile(note);
  return false;
}

std::string ReadSwapNote(FileSystem& files, const std::string& parent) {
  const auto in = files.OpenForRead(NotePath(parent));
  if (!in || in->Size() == 0 || in->Size() > kLongestNote) return {};
  std::string name(static_cast<std::size_t>(in->Size()), '\0');
  if (!in->ReadAt(0, name.data(), name.size())) return {};
  return IsAsideName(name) ? name : std::string();
}

bool RemoveSwapNote(FileSystem& files, const std::string& parent) {
  const std::string note = NotePath(parent);
  const std::uint32_t attributes = files.Attributes(note);
  if (attributes == kInvalidAttributes) return true;
  return !IsFolderAttributes(attributes) && files.RemoveFile(note);
}

}  // namespace qf
