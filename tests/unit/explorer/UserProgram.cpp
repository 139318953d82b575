// Another program of the same user, acting once between two calls of the elevated run, in the
// folders of the user's side alone (ExploredMachine.h): a folder on the path renamed and replaced
// by a junction to a victim tree, a hard link to a victim file planted at a name about to be made, a
// held folder renamed away, the archive or the installer's own file renamed and replaced. Whatever
// the run does then, no victim byte changes and nothing else outside the game's places does.

#include <functional>
#include <map>

#include "unit/explorer/Explorer.h"
#include "unit/explorer/Invariants.h"

namespace qf::explorer {

namespace {

const std::string kVictimFile = "C:\\Windows\\System32\\kernel32.dll";

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

bool AtOrBelow(const std::string& path, const std::string& folder) {
  const std::string p = Lower(path), f = Lower(folder);
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\');
}

bool OnUserSide(const std::string& path) {
  for (const std::string& folder : UserSideFolders())
    if (AtOrBelow(path, folder)) return true;
  return false;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The path a call names ("held CreateNewFile C:\x" -> "C:\x", "Rename a -> b" -> "a"); empty for
// the registry's and the links' factories.
std::string PathOf(const std::string& call) {
  std::string text = call.rfind("held ", 0) == 0 ? call.substr(5) : call;
  if (text.rfind("registry ", 0) == 0) return "";
  const auto space = text.find(' ');
  if (space == std::string::npos) return "";
  text = text.substr(space + 1);
  const auto arrow = text.find(" -> ");
  return arrow == std::string::npos ? text : text.substr(0, arrow);
}

bool Makes(const std::string& call) {
  for (const char* kind : {"CreateNewFile ", "CreateForWrite ", "MakeNewFolder ", "MakeFolder ",
                           "held CreateNewFile ", "held MakeFolder ", "Save "})
    if (call.rfind(kind, 0) == 0) return true;
  return false;
}

// Everything below `folder`, with its bytes.
std::map<std::string, std::string> TreeBelow(const Machine& m, const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const std::string& path : m.files.Paths()) {
    const std::string bare = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
    if (AtOrBelow(bare, folder) && Lower(bare) != Lower(folder))
      tree[bare] = path.back() == '\\' ? "<folder>" : m.files.Content(bare).value_or("");
  }
  return tree;
}

struct Victim {
  std::string folder;  // a junction's tree, or empty
  std::map<std::string, std::string> tree;
};

struct Move {
  const char* name;
  bool anyCall;  // tried before every call, not only before those on the user's side
  // Done before the call `call`; false when it cannot be done there (the system refuses, or the
  // call is of no kind it is about).
  std::function<bool(Machine&, const std::string& call, Victim&)> apply;
};

const std::vector<Move>& Moves() {
  static const std::vector<Move> moves = {
      {"a folder on the path replaced by a junction", false,
       [](Machine& m, const std::string& call, Victim& victim) {
         const std::string path = PathOf(call);
         const std::string folder = FolderOf(path);
         if (path.empty() || !OnUserSide(folder) || !m.files.IsFolder(folder)) return false;
         if (!m.files.Rename(folder, folder + "~moved")) return false;  // held: it keeps its name
         m.files.AddFolder(folder, kAttrDirectory | kAttrReparsePoint);
         // What the junction leads to: a victim tree holding the same names.
         for (const auto& [name, bytes] : TreeBelow(m, folder + "~moved")) {
           const std::string there = folder + name.substr(folder.size() + 6);
           if (bytes == "<folder>")
             m.files.AddFolder(there);
           else
             m.files.AddFile(there, "victim: " + bytes);
         }
         m.files.AddFile(folder + "\\victim.txt", "the victim's own");
         victim.folder = folder;
         victim.tree = TreeBelow(m, folder);
         return true;
       }},
      {"a hard link to a victim file at a name about to be made", false,
       [](Machine& m, const std::string& call, Victim&) {
         const std::string path = PathOf(call);
         if (!Makes(call) || !OnUserSide(path) || m.files.Exists(path)) return false;
         return m.files.AddHardLink(kVictimFile, path);
       }},
      {"a held folder renamed away", false,
       [](Machine& m, const std::string& call, Victim& victim) {
         const std::string folder = FolderOf(PathOf(call));
         if (call.rfind("held ", 0) != 0 || !OnUserSide(folder) || !m.files.Rename(folder, folder + "-away"))
           return false;
         m.files.AddFolder(folder);
         victim.folder = folder + "-away";
         victim.tree = TreeBelow(m, victim.folder);
         return true;
       }},
      {"the archive renamed and replaced", true,
       [](Machine& m, const std::string&, Victim&) {
         if (!m.files.Rename(kArchive, kArchive + ".old")) return false;
         m.files.AddFile(kArchive, OtherArchive());
         return true;
       }},
      {"the installer's own file renamed and replaced", true,
       [](Machine& m, const std::string&, Victim&) {
         if (!m.files.Rename(m.exeFileName, m.exeFileName + ".old")) return false;
         m.files.AddFile(m.exeFileName, "MZ planted");
         return true;
       }},
  };
  return moves;
}

std::unique_ptr<Machine> Arranged(const Scenario& scenario) {
  auto machine = std::make_unique<Machine>();
  if (scenario.arrange) scenario.arrange(*machine);
  machine->files.ClearCalls();
  return machine;
}

}  // namespace

void UserProgramAt(const Scenario& scenario, Checker& checker, int k, const std::string& kth,
                   std::vector<std::string>& moves);

// The moves in a folder on the path are tried before calls that reach the user's side alone (they
// find nothing to act on elsewhere); the archive's and the program's own file before every call.
void UserProgramAt(const Scenario& scenario, Checker& checker, int k, const std::string& kth,
                   std::vector<std::string>& moves) {
  const bool userSide = OnUserSide(PathOf(kth));
  for (const Move& move : Moves()) {
    if (!userSide && !move.anyCall) continue;
    const auto m = Arranged(scenario);
    CallPoints points;
    bool moved = false;
    std::string baseline, call;
    Victim victim;
    const std::string victimBytes = m->files.Content(kVictimFile).value_or("");
    points.beforeEach = [&](int at, const std::string& next) {
      if (at != k || moved) return;
      moved = move.apply(*m, next, victim);
      call = next;
      if (moved) baseline = Take(*m).outside;
    };
    if (scenario.act)
      scenario.act(*m, points);
    else
      StartAndClick(*m, points, scenario.uninstall);
    if (!moved) continue;
    moves.push_back(move.name);
    const std::string at = std::string(move.name) + " before call " + std::to_string(k) + " (" + call + ")";
    const Snapshot after = Take(*m);
    checker.Outside(after, baseline, at);
    if (m->files.Content(kVictimFile).value_or("") != victimBytes)
      checker.Fault(at + ": (iii) the victim file " + kVictimFile + " was written");
    if (!victim.folder.empty() && TreeBelow(*m, victim.folder) != victim.tree)
      checker.Fault(at + ": (iii) the victim tree below " + victim.folder + " changed");
    if (after.settingsCopy && after.settingsCopyBytes != SetupBytes())
      checker.Fault(at + ": the copy for Settings is not the installer");
    if (!m->archivePin.empty())
      for (const auto& [name, bytes] : after.game)
        if (bytes.find("not the game") != std::string::npos)
          checker.Fault(at + ": a bound installer installed another archive's " + name);
  }
}

}  // namespace qf::explorer
