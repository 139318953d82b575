// Install, reinstall, uninstall, the hand-over and the recovery, explored call by call over the
// fakes: every call failed, killed and cut by a power loss in turn, and another program of the user
// acting between any two (Explorer.h). Prints, per scenario and mode, N, the runs, the faults and
// the time. QF_EXPLORER_SEEDS=<count> draws the power cuts from that many seeds instead of two.

#include "unit/explorer/Explorer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fakes/RegistryKeys.h"
#include "setup/form/ArchivePin.h"
#include "setup/record/UninstallEntry.h"
#include "setup/start/HandOverCopy.h"
#include "setup/start/Relaunch.h"
#include "setup/texts/Texts.h"

namespace qf::explorer {
namespace {

void AddEarlierGame(Machine& m) {
  m.files.AddFile(kGameFolder + "\\quillfen.exe", "MZ old game");
  m.files.AddFile(kGameFolder + "\\datos\\partidas\\partida1.sav", std::string(100, 's'));
  m.registry.PutDword(kGameKey, "Installed", 0);
  m.registry.PutText(kGameKey, "Path", kGameFolder);
}

void Installed(Machine& m) {
  CallPoints clean;
  StartAndClick(m, clean, false);
}

// The copy in the game's folder, as Settings › Apps starts it: it hands over to a temporary copy,
// which uninstalls; where the hand-over fails it runs in place.
bool HandOverAndUninstall(Machine& m, CallPoints& points) {
  ExploredFileSystem files(m.files, points);
  const auto nextName = [&m] {
    std::uint64_t bits = 0;
    return m.random.Bits64(bits) ? TemporaryCopyFolderName(bits) : std::string();
  };
  std::string started;
  const HandOver handOver = StartTemporaryCopy(files, m.exeFileName, kTempFolder + "\\",
                                               FileSystem::NewFolderAccess::kAdministratorsOnly, nextName,
                                               [&started](const std::string& copyFile, const std::string&) {
                                                 started = copyFile;
                                                 return true;
                                               });
  if (handOver.result == HandOverResult::kNoNewName) {
    m.ui.ShowMessage(texts::kTemporaryCopyNoPlace);
    return true;
  }
  if (handOver.result != HandOverResult::kStarted) return StartAndClick(m, points, true);
  const std::string own = m.exeFileName;
  m.exeFileName = started;
  const bool offered = StartAndClick(m, points, true);
  m.exeFileName = own;
  return offered;
}

std::vector<Scenario> Scenarios() {
  return {
      {"first install", false, nullptr, nullptr},
      {"reinstall over an earlier game", false, AddEarlierGame, nullptr},
      {"reinstall, a game file held", false,
       [](Machine& m) {
         AddEarlierGame(m);
         m.files.Hold(kGameFolder + "\\datos\\partidas\\partida1.sav");
       },
       nullptr},
      {"bound installer, another archive", false,
       [](Machine& m) {
         AddEarlierGame(m);
         m.archivePin = HexDigest(GameArchiveDigest());
         m.files.AddFile(kArchive, OtherArchive());
       },
       nullptr},
      {"uninstall", true, Installed, nullptr},
      {"uninstall from the game's copy", true,
       [](Machine& m) {
         Installed(m);
         m.exeFileName = kGameFolder + "\\" + kSetupCopyName;
       },
       HandOverAndUninstall},
  };
}

std::vector<std::uint64_t> Seeds() {
  int count = 2;
  if (const char* text = std::getenv("QF_EXPLORER_SEEDS")) count = std::max(1, std::atoi(text));
  std::vector<std::uint64_t> seeds;
  for (int i = 1; i <= count; ++i) seeds.push_back(0x51F00000u + static_cast<std::uint64_t>(i));
  return seeds;
}

void Print(const Tally& t) {
  std::printf("%-34s %-16s N=%4d runs=%5d faults=%3zu %6.2fs\n", t.scenario.c_str(), ModeName(t.mode), t.n,
              t.runs, t.faults.size(), t.seconds);
  for (std::size_t i = 0; i < t.faults.size() && i < 8; ++i) std::printf("    %s\n", t.faults[i].c_str());
  if (!t.readsAsMissing.empty())
    std::printf(
        "    %zu left by the uninstall's defined behaviour (a failed read, listing or deletion), first: %s\n",
        t.readsAsMissing.size(), t.readsAsMissing.front().c_str());
  std::fflush(stdout);
}

TEST(Explorer, EveryCallFailedKilledCutAndRacedKeepsTheInvariants) {
  const std::vector<std::uint64_t> seeds = Seeds();
  std::printf("power cuts' seeds:");
  for (const auto seed : seeds) std::printf(" %llu", static_cast<unsigned long long>(seed));
  std::printf("\n");
  for (const Scenario& scenario : Scenarios()) {
    std::vector<Mode> modes = {Mode::kFail, Mode::kKill, Mode::kPowerCut, Mode::kUserProgram};
    if (std::string(scenario.name) == "reinstall over an earlier game" || scenario.uninstall)
      modes.push_back(Mode::kRecoveryKilled);
    for (const Mode mode : modes) {
      const Tally tally = Explore(scenario, mode, seeds);
      Print(tally);
      EXPECT_TRUE(tally.faults.empty())
          << scenario.name << ", " << ModeName(mode) << ": " << tally.faults.front();
    }
  }
}

}  // namespace
}  // namespace qf::explorer
