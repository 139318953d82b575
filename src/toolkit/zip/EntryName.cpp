#include "toolkit/zip/EntryName.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qf {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows opens these as devices in any folder and with any extension ("nul.txt", "COM1 .log").
bool IsDeviceName(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), upper) != kNames.end()) return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  // COM1..COM9 and the superscript forms Windows also takes (¹ ² ³ in UTF-8).
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool IsSafeComponent(std::string_view component) {
  if (component.find(':') != std::string_view::npos) return false;
  // Windows drops trailing dots and blanks, so ". ." or "..." could end up as "..".
  if (std::all_of(component.begin(), component.end(), [](char c) { return c == '.' || c == ' '; }))
    return false;
  return !IsDeviceName(component);
}

}  // namespace

bool MapEntryName(std::string_view stored, EntryPath& path) {
  path = EntryPath{};
  if (stored.empty() || IsSeparator(stored.front())) return false;
  if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return false;
  path.folder = IsSeparator(stored.back());
  std::string relative;
  std::size_t at = 0;
  while (at < stored.size()) {
    std::size_t stop = at;
    while (stop < stored.size() && !IsSeparator(stored[stop])) ++stop;
    const std::string_view component = stored.substr(at, stop - at);
    at = stop + 1;
    if (component.empty() || component == ".") continue;
    if (!IsSafeComponent(component)) return false;
    if (!relative.empty()) relative.push_back('\\');
    relative.append(component);
  }
  if (relative.empty() && !path.folder) return false;
  path.relative = std::move(relative);
  return true;
}

std::string ReportText(std::string_view text) {
  constexpr std::size_t kMaxCharacters = 512;
  std::string out;
  out.reserve(std::min(text.size(), kMaxCharacters * 4));
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80 && ++characters > kMaxCharacters) break;  // a lead byte starts a character
    if (c == '/') {
      out.push_back('\\');
    } else if (c < 0x20 || c == 0x7F) {
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace qf
