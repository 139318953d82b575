#include "win32/guard/FinalPath.h"

#include "win32/GrowingBuffer.h"

namespace qf {

namespace {

std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

}  // namespace

std::wstring LongFullPath(const std::wstring& path) {
  const auto full = ReadGrowing(
      [&path](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
  if (!full) return {};
  // A name that is not there (yet) keeps its spelling; a short name that is, is made long.
  const auto longer = ReadGrowing(
      [&full](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full->c_str(), buffer, size); });
  return WithoutTrailingSeparator(longer ? *longer : *full);
}

std::wstring FinalPathOf(HANDLE handle) {
  const auto final = ReadGrowing([handle](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  if (!final) return {};
  std::wstring path = *final;
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    path = L"\\\\" + path.substr(8);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  return WithoutTrailingSeparator(path);
}

bool HandleIsAt(HANDLE handle, const std::wstring& expected) {
  const std::wstring final = FinalPathOf(handle);
  return !final.empty() && !expected.empty() &&
         CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace qf
