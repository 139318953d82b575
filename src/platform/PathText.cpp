#include "platform/PathText.h"

namespace qf {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

// Where the last name begins: past the last separator, or past the drive of "C:name".
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return slash + 1;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return 2;
  return 0;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string FileNameOf(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string FolderOf(std::string_view path) {
  std::size_t end = NameStart(path);
  if (end > 0 && IsPathSeparator(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

std::string FolderWithSeparatorOf(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.remove_suffix(1);
  std::string joined(folder);
  joined += '\\';
  joined += name;
  return joined;
}

std::string WithBackslashes(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAsciiChar(c);
  return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualNoCase(text.substr(0, start.size()), start);
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

std::string ComparablePath(std::string_view path) {
  std::string comparable = LowerAscii(WithBackslashes(path));
  while (!comparable.empty() && comparable.back() == '\\') comparable.pop_back();
  return comparable;
}

bool SamePath(std::string_view a, std::string_view b) { return ComparablePath(a) == ComparablePath(b); }

bool IsAtOrBelow(std::string_view path, std::string_view folder) {
  const std::string inner = ComparablePath(path);
  const std::string outer = ComparablePath(folder);
  if (outer.empty() || inner.empty()) return false;
  return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            inner[outer.size()] == '\\');
}

std::size_t PathRootLength(std::string_view path) {
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 2;
  if (path.size() < 3 || path[0] != '\\' || path[1] != '\\') return 0;
  if (path[2] == '?' || path[2] == '.') return 0;  // "\\?\", "\\.\" and the like: device paths
  const std::size_t serverEnd = path.find('\\', 2);
  if (serverEnd == std::string_view::npos || serverEnd == 2) return 0;  // no share
  const std::size_t shareEnd = path.find('\\', serverEnd + 1);
  if (shareEnd == serverEnd + 1 || serverEnd + 1 == path.size()) return 0;  // an empty share name
  return shareEnd == std::string_view::npos ? path.size() : shareEnd;
}

bool IsAbsolutePath(std::string_view path) { return PathRootLength(path) != 0; }

}  // namespace qf
