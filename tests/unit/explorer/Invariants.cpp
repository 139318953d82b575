#include "unit/explorer/Invariants.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "fakes/RegistryKeys.h"
#include "setup/record/UninstallEntry.h"
#include "setup/texts/Texts.h"

namespace qf::explorer {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

bool Below(const std::string& path, const std::string& folder) {
  const std::string p = Lower(path);
  const std::string f = Lower(folder) + "\\";
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

bool Same(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The registry without the game's keys (every key named Quillfen) and the maker key's own values.
std::string OtherKeys(const std::string& dump) {
  std::istringstream lines(dump);
  std::string line, kept, parent;
  std::size_t skipDeeperThan = std::string::npos;
  std::size_t makerDepth = std::string::npos;
  while (std::getline(lines, line)) {
    const std::size_t depth = line.find_first_not_of(' ');
    const std::string text = line.substr(depth);
    if (skipDeeperThan != std::string::npos) {
      if (depth > skipDeeperThan) continue;
      skipDeeperThan = std::string::npos;
    }
    const bool isValue = text.find(" = ") != std::string::npos;
    if (!isValue && text == "Quillfen") {
      skipDeeperThan = depth;
      continue;
    }
    if (!isValue) makerDepth = text == "Tarnwick" ? depth : std::string::npos;
    if (isValue && makerDepth != std::string::npos && depth == makerDepth + 2) continue;
    kept += line + "\n";
  }
  return kept;
}

}  // namespace

Snapshot Take(const Machine& m) {
  Snapshot s;
  std::ostringstream outside;
  for (const std::string& path : m.files.Paths()) {
    const bool folder = path.back() == '\\';
    const std::string bare = folder ? path.substr(0, path.size() - 1) : path;
    const std::string bytes = folder ? "<folder>" : m.files.Content(bare).value_or("");
    if (Below(bare, kGameFolder)) {
      if (Same(bare, kGameFolder + "\\" + kSetupCopyName)) {
        s.settingsCopy = true;
        s.settingsCopyBytes = bytes;
      } else {
        s.game[bare.substr(kGameFolder.size() + 1)] = bytes;
      }
    } else if (Same(bare, kGameFolder)) {
      s.game[""] = bytes;
    } else if (Below(bare, kTarnwickFolder) &&
               bare.find('\\', kTarnwickFolder.size() + 1) == std::string::npos &&
               Lower(bare).rfind(Lower(kTarnwickFolder) + "\\~quillfen", 0) == 0) {
      s.beside.push_back(bare);
      s.asides.push_back({{"", bytes}});
    } else if (Below(bare, kTarnwickFolder) &&
               Lower(bare).rfind(Lower(kTarnwickFolder) + "\\~quillfen", 0) == 0) {
      // below a leftover: what it holds, for an aside that holds the whole game
      const std::string& aside = s.beside.back();
      const std::string below = bare.substr(aside.size() + 1);
      if (!Same(below, kSetupCopyName)) s.asides.back()[below] = bytes;
    } else if (Below(bare, kMenuFolder) || Same(bare, kDesktop + "\\Quillfen.lnk")) {
      if (!folder) s.shortcuts[bare] = bytes;
    } else if (Lower(bare).rfind(Lower(kTempFolder) + "\\quillfen-setup-", 0) == 0) {
      // the hand-over's temporary copy: the copy removes it at its end
    } else if (Same(bare, kMenuFolder) || Same(bare, kPrograms + "\\Tarnwick") ||
               Same(bare, kTarnwickFolder)) {
      // made by an install, gone at the uninstall when nothing else is in them
    } else {
      outside << path << " " << bytes.size() << " " << std::hash<std::string>{}(bytes) << "\n";
    }
  }
  // Folders the system removes at the next restart (a run from inside the game's folder leaves its
  // own file and the folders above it so) count as gone once nothing but them is left.
  const bool onlyFolders =
      std::all_of(s.game.begin(), s.game.end(), [](const auto& e) { return e.second == "<folder>"; });
  if (onlyFolders && !m.files.PathsOf(FakeFileSystem::Op::kRemoveAtRestart).empty()) s.game.clear();
  s.installed = m.registry.Dword(kGameKey, "Installed") == 1u;
  s.settingsEntry = m.registry.Text(kUninstallKey, "UninstallString").has_value();
  s.outside = outside.str() + OtherKeys(m.registry.Dump());
  return s;
}

std::string Describe(const std::map<std::string, std::string>& game) {
  if (game.empty()) return "(nothing)";
  std::string text;
  for (const auto& [path, bytes] : game)
    text += (path.empty() ? "." : path) + "[" + std::to_string(bytes.size()) + "] ";
  return text;
}

bool Checker::IsDone(const Snapshot& now, bool leftDesktopShortcut) const {
  const Snapshot& done = outcomes_.done;
  auto shortcuts = now.shortcuts;
  // An uninstall's desktop shortcut that could not go is not told (a failed delete there is not
  // reported), nor is one left by an uninstall that went on after the record was deleted.
  if (leftDesktopShortcut && outcomes_.uninstall) shortcuts.erase(kDesktop + "\\Quillfen.lnk");
  return now.game == done.game && now.installed == done.installed && shortcuts == done.shortcuts;
}

bool Checker::InstalledGameWhole(const Snapshot& now) const {
  const Snapshot& installedGame = outcomes_.uninstall ? outcomes_.before : outcomes_.done;
  if (now.game == installedGame.game) return true;
  // An uninstall moves the game aside in one rename, deletes the aside, then the record: killed on
  // the way, it leaves the record over no game folder (an aside, whole or not, or nothing), and the
  // window offers Uninstall, whose next run ends it (Finished checks that).
  return outcomes_.uninstall && now.game.empty();
}

void Checker::Whole(const Snapshot& now, const std::string& when) {
  const Snapshot& before = outcomes_.before;
  const Snapshot& done = outcomes_.done;
  if (now.game != before.game && now.game != done.game && !(now.installed && InstalledGameWhole(now)))
    Fault(when + ": (i) the game's folder is neither the game before nor after: " + Describe(now.game) +
          " (before " + Describe(before.game) + ", after " + Describe(done.game) + ")");
  if (now.installed && !InstalledGameWhole(now))
    Fault(when + ": (i) the record says installed over " + Describe(now.game));
}

void Checker::Agrees(const Snapshot& now, bool offersInstall, bool offersUninstall, const std::string& when) {
  Whole(now, when);
  if (now.installed != offersUninstall || now.installed == offersInstall)
    Fault(when + ": (ii) the window offers " +
          (offersInstall     ? "Install"
           : offersUninstall ? "Uninstall"
                             : "nothing") +
          " with the record " + (now.installed ? "installed" : "not installed"));
  // What an uninstall moved aside stays beside the missing folder until the uninstall runs again.
  const bool movedAside = now.installed && now.game.empty() && InstalledGameWhole(now);
  if (!now.beside.empty() && !movedAside)
    Fault(when + ": (ii) left beside the game after the start: " + now.beside.front());
  if (now.settingsEntry && !now.settingsCopy && !movedAside)
    Fault(when + ": (ii) a Settings entry without its copy");
}

void Checker::Outside(const Snapshot& now, const std::string& baseline, const std::string& when) {
  if (now.outside == baseline) return;
  std::istringstream a(baseline), b(now.outside);
  std::string la, lb;
  while (true) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    if (!ha || !hb || la != lb) {
      Fault(when + ": (iii) changed outside the game's places: was \"" + (ha ? la : "") + "\", is \"" +
            (hb ? lb : "") + "\"");
      return;
    }
  }
}

void Checker::Told(const Machine& m, std::size_t from, std::size_t to, std::size_t reportsFrom, bool ended,
                   bool offered, const Snapshot& now, const std::string& when) {
  std::set<std::string> seen;
  bool failureTold = m.ui.errorReports.size() > reportsFrom;
  bool successTold = false;
  for (std::size_t i = from; i < std::min(to, m.ui.messages.size()); ++i) {
    const std::string& text = m.ui.messages[i];
    if (!seen.insert(text).second) Fault(when + ": (iv) told twice: \"" + text + "\"");
    if (m.ui.messageKinds[i] == MessageKind::kSuccess) {
      successTold = true;
    } else {
      failureTold = true;
    }
  }
  if (successTold) UninstallStaysDone(now, when + ", as told");
  // A window that did not offer the action (a record the start could not read offers Install) did
  // nothing the user must hear of.
  if (!ended || !offered || failureTold || IsDone(now, true)) return;
  Fault(when + ": (iv) the run did not reach its end and told nothing: game " + Describe(now.game) +
        ", shortcuts " + std::to_string(now.shortcuts.size()) + ", record " +
        (now.installed ? "installed" : "not installed"));
}

void Checker::Finished(const Snapshot& now, const std::vector<std::string>* told,
                       const std::vector<std::string>& clean, const std::string& when) {
  // A window that no longer offers the action (the record was written, or deleted) was not asked
  // to make the shortcuts again, which a power cut may have taken.
  Snapshot kept = now;
  if (told == nullptr) kept.shortcuts = outcomes_.done.shortcuts;
  if (!IsDone(kept, told == nullptr))
    Fault(when + ": the next run to its end left game " + Describe(now.game) + ", shortcuts " +
          std::to_string(now.shortcuts.size()) + ", record " +
          (now.installed ? "installed" : "not installed"));
  if (told != nullptr && *told != clean) {
    std::string text;
    for (const auto& t : *told) text += "\"" + t + "\" ";
    Fault(when + ": (iv) the next run to its end told " + (text.empty() ? "nothing" : text));
  }
}

void Checker::UninstallStaysDone(const Snapshot& now, const std::string& when) {
  if (now.installed || !now.game.empty())
    Fault(when + ": (v) the uninstall was told done, yet the game is " + Describe(now.game) +
          " and the record " + (now.installed ? "installed" : "not installed"));
}

}  // namespace qf::explorer
