#pragma once
// The explorer: a scenario run once to count its calls that change something or can fail (N), then
// for every k in 1..N once with the k-th call failed, once killed there (then the next start and the
// user's same action again to its end), and, per seed, once killed there with the power cut (what
// was not yet on the disk lost, as FakeFileSystem::CutPower draws it); besides, the recovery itself
// killed at each of its calls, and another program of the user acting before the k-th call. Every
// run goes through one Checker (Invariants.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unit/explorer/ExploredMachine.h"

namespace qf::explorer {

struct Scenario {
  const char* name;
  bool uninstall = false;
  // The machine as the scenario finds it (not explored): an earlier game, an install before an
  // uninstall, a held file.
  std::function<void(Machine&)> arrange;
  // The user's action, as one start of the program or more, through `points`; true when the window
  // offered it. None: one start, and a click on Install or Uninstall when offered.
  std::function<bool(Machine&, CallPoints& points)> act;
};

// One start of the program, and a click on Install (or Uninstall) when the window offers it.
bool StartAndClick(Machine& machine, CallPoints& points, bool uninstall);

enum class Mode { kFail, kKill, kPowerCut, kRecoveryKilled, kUserProgram };
const char* ModeName(Mode mode);

struct Tally {
  std::string scenario;
  Mode mode = Mode::kFail;
  int n = 0;
  int runs = 0;
  std::vector<std::string> faults;
  std::vector<std::string> readsAsMissing;  // kept apart (Checker::readAsMissing), printed
  double seconds = 0;
};

// Explores one scenario in one mode; `seeds` are the power cuts' (each printed with its faults).
Tally Explore(const Scenario& scenario, Mode mode, const std::vector<std::uint64_t>& seeds);

}  // namespace qf::explorer
