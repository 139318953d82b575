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

bool StaysInside(std::string_view component) {
  if (component.find(':') != std::string_view::npos) return false;
  // Windows drops trailing dots and blanks, so ". ." or "..." could end up as "..".
  return !std::all_of(component.begin(), component.end(), [](char c) { return c == '.' || c == ' '; });
}

// One code point folded to lower case where Windows' case table pairs it; others stay.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  if (c == 0x178) return 0xFF;
  // Latin Extended-A: upper and lower side by side, the upper first except in two runs.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c + 1) & ~char32_t{1};
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131) return c | 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

NameCheck CheckEntryName(std::string_view stored, EntryPath& path) {
  path = EntryPath{};
  if (stored.empty() || IsSeparator(stored.front())) return NameCheck::kOutside;
  if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return NameCheck::kOutside;
  const bool folder = IsSeparator(stored.back());
  bool reserved = false;
  std::string relative;
  std::size_t at = 0;
  while (at < stored.size()) {
    std::size_t stop = at;
    while (stop < stored.size() && !IsSeparator(stored[stop])) ++stop;
    const std::string_view component = stored.substr(at, stop - at);
    at = stop + 1;
    if (component.empty() || component == ".") continue;
    if (!StaysInside(component)) return NameCheck::kOutside;
    reserved = reserved || IsDeviceName(component);
    if (!relative.empty()) relative.push_back('\\');
    relative.append(component);
  }
  if (relative.empty() && !folder) return NameCheck::kOutside;
  if (reserved) return NameCheck::kReserved;
  path.folder = folder;
  path.relative = std::move(relative);
  return NameCheck::kOk;
}

bool MapEntryName(std::string_view stored, EntryPath& path) {
  return CheckEntryName(stored, path) == NameCheck::kOk;
}

std::string SamePathKey(std::string_view relative) {
  std::string key;
  key.reserve(relative.size());
  std::size_t componentStart = 0;
  auto endComponent = [&] {
    while (key.size() > componentStart && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  };
  for (std::size_t i = 0; i < relative.size();) {
    const auto c = static_cast<unsigned char>(relative[i]);
    if (c == '\\') {
      endComponent();
      key.push_back('\\');
      componentStart = key.size();
      ++i;
      continue;
    }
    // Decode one UTF-8 sequence (names are valid UTF-8 by now; a stray byte stands for itself).
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 1;
    if (i + length > relative.size()) length = 1;
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(relative[i + k]) & 0x3F);
    if (length == 1 && c >= 0x80) {
      key.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(key, FoldCase(cp));
    }
    i += length;
  }
  endComponent();
  return key;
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
