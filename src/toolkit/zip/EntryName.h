#pragma once
// From an entry's stored name to the path it is written at, below the base folder.

#include <string>
#include <string_view>

namespace qf {

struct EntryPath {
  std::string relative;  // folder names joined with "\"; empty for the base folder itself
  bool folder = false;   // the stored name ends in a separator
};

// Maps a stored name ("/" and "\" both separate folders) to a relative Windows path. False when the
// name would land outside the base folder or on something that is not a plain file there: a ".."
// step, a rooted, drive or UNC name, a ":" (drive or alternate data stream), a device name (NUL,
// CON, COM1, ...; with any extension), a name Windows would trim to "..", or a control character.
// "." steps and doubled separators are dropped, as the archivers do.
bool MapEntryName(std::string_view stored, EntryPath& path);

enum class NameCheck {
  kOk,
  kOutside,   // it would land outside the base folder, or on an alternate stream
  kReserved,  // otherwise safe, but a component is a name Windows keeps for a device
};
// MapEntryName, telling the two kinds of refusal apart (a name that is both counts as kOutside).
NameCheck CheckEntryName(std::string_view stored, EntryPath& path);

// A key that two relative paths share when Windows would take them for the same file: letters
// folded to one case (ASCII, Latin-1 and Latin Extended-A, Greek, Cyrillic) and trailing dots and
// blanks of each name dropped. Two names with different keys may still meet (short 8.3 aliases);
// that is not looked for.
std::string SamePathKey(std::string_view relative);

// The name as reports show it: "/" turned into "\", control characters as "?", at most 512
// characters. Also used for the texts of the component's messages.
std::string ReportText(std::string_view text);

}  // namespace qf
