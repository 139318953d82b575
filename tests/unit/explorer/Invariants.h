#pragma once
// What every run of every scenario must leave, checked by one checker:
// (i)   the game's folder holds the earlier game whole or the new one whole, byte for byte, or,
//       after an uninstall, nothing; never a mix, and never neither while the record says installed;
// (ii)  after the next start the record agrees with the disk (installed: the game whole, nothing of
//       a run left beside it, a Settings entry only with its copy) and the window offers what fits;
// (iii) nothing outside the game's places changed (the files and the registry, byte for byte);
// (iv)  a run that did not reach its end told the user, every box once, and told no success;
// (v)   an uninstall told as done stays done.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "unit/explorer/ExploredMachine.h"

namespace qf::explorer {

// The game's places and everything else, as they are now.
struct Snapshot {
  std::map<std::string, std::string> game;       // below the game's folder, copy left out: path -> bytes
  std::map<std::string, std::string> shortcuts;  // the menu folder's files and the desktop's shortcut
  std::vector<std::string> beside;               // what a run leaves beside the game ("~Quillfen-...")
  // What each folder moved aside holds (as `game`): an uninstall killed after it moved the game
  // aside leaves it there, whole, until the uninstall runs again.
  std::vector<std::map<std::string, std::string>> asides;
  bool settingsEntry = false;
  bool settingsCopy = false;
  std::string settingsCopyBytes;
  bool installed = false;  // the record's "Installed" is 1
  std::string outside;     // every other path with its bytes, and every other registry key
};
Snapshot Take(const Machine& machine);
std::string Describe(const std::map<std::string, std::string>& game);

// The states a scenario may leave: the game before it and when it is done.
struct Outcomes {
  Snapshot before;
  Snapshot done;
  bool uninstall = false;
};

class Checker {
 public:
  explicit Checker(const Outcomes& outcomes) : outcomes_(outcomes) {}
  void Whole(const Snapshot& now, const std::string& when);  // (i)
  void Agrees(const Snapshot& now, bool offersInstall, bool offersUninstall,
              const std::string& when);  // (ii)
  void Outside(const Snapshot& now, const std::string& when) {
    Outside(now, outcomes_.before.outside, when);
  }  // (iii)
  void Outside(const Snapshot& now, const std::string& baseline, const std::string& when);
  // (iv) and (v): the boxes of one run, from message `from` on (`to`: where a killed run died).
  // A killed run (`ended` false) is only held to the first two.
  void Told(const Machine& machine, std::size_t from, std::size_t to, std::size_t reportsFrom, bool ended,
            bool offered, const Snapshot& now, const std::string& when);
  // The run went to its end with nothing struck: it left what a clean run leaves, and told the same.
  // `told` null: the window no longer offered the action, which had gone far enough to change that.
  void Finished(const Snapshot& now, const std::vector<std::string>* told,
                const std::vector<std::string>& clean, const std::string& when);
  void UninstallStaysDone(const Snapshot& now, const std::string& when);  // (v)

  const std::vector<std::string>& Faults() const { return faults_; }
  void Fault(const std::string& text) { (readAsMissing ? readsAsMissing_ : faults_).push_back(text); }
  // While set, what goes wrong is kept apart, as the uninstall's defined behaviour: a read that
  // failed reads as a missing value or file, a listing that failed as an empty folder, and a file
  // or folder that will not go stays where the game was (a file named), a user's folder that
  // cannot be held and checked is not entered (logged), a key that will not go stays (the game
  // key's told); the uninstall deletes the rest and the record, and says it is done.
  bool readAsMissing = false;
  const std::vector<std::string>& ReadsAsMissing() const { return readsAsMissing_; }

 private:
  bool IsDone(const Snapshot& now, bool leftDesktopShortcut = false) const;
  // The record says installed, and the game is whole: in its folder, or moved aside by an
  // uninstall that did not get further.
  bool InstalledGameWhole(const Snapshot& now) const;
  const Outcomes& outcomes_;
  std::vector<std::string> faults_;
  std::vector<std::string> readsAsMissing_;
};

}  // namespace qf::explorer
