#include "unit/explorer/Explorer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

#include "toolkit/ScopeGuard.h"
#include "unit/explorer/Invariants.h"

namespace qf::explorer {

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kFail:
      return "fail";
    case Mode::kKill:
      return "kill";
    case Mode::kPowerCut:
      return "power cut";
    case Mode::kRecoveryKilled:
      return "recovery killed";
    case Mode::kUserProgram:
      return "user's program";
  }
  return "?";
}

bool StartAndClick(Machine& machine, CallPoints& points, bool uninstall) {
  Process process(machine, points);
  process.Start();
  const bool offered = uninstall ? process.OffersUninstall() : process.OffersInstall();
  if (offered && uninstall) process.ClickUninstall();
  if (offered && !uninstall) process.ClickInstall();
  return offered;
}

namespace {

// The scenario's machine before the explored run, and what a run with nothing struck leaves.
struct Reference {
  Outcomes outcomes;
  int n = 0;
  std::vector<std::string> clean;  // what that run told
  std::vector<std::string> calls;  // the text of each of its calls
};

std::unique_ptr<Machine> Arranged(const Scenario& scenario) {
  auto machine = std::make_unique<Machine>();
  if (scenario.arrange) scenario.arrange(*machine);
  machine->files.ClearCalls();
  return machine;
}

bool Act(const Scenario& scenario, Machine& machine, CallPoints& points) {
  if (scenario.act) return scenario.act(machine, points);
  return StartAndClick(machine, points, scenario.uninstall);
}

std::vector<std::string> MessagesFrom(const Machine& machine, std::size_t from) {
  return {
      machine.ui.messages.begin() + static_cast<std::ptrdiff_t>(std::min(from, machine.ui.messages.size())),
      machine.ui.messages.end()};
}

bool SuccessTold(const Machine& machine, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < std::min(to, machine.ui.messageKinds.size()); ++i)
    if (machine.ui.messageKinds[i] == MessageKind::kSuccess) return true;
  return false;
}

Reference Count(const Scenario& scenario) {
  Reference reference;
  const auto machine = Arranged(scenario);
  reference.outcomes.uninstall = scenario.uninstall;
  reference.outcomes.before = Take(*machine);
  const std::size_t from = machine->ui.messages.size();
  CallPoints points;
  Act(scenario, *machine, points);
  reference.n = points.Count();
  reference.calls = points.Calls();
  reference.outcomes.done = Take(*machine);
  reference.clean = MessagesFrom(*machine, from);
  return reference;
}

// The next start after a run that died (its recovery killed first at `recoveryKilledAt`, when
// given), the user's same action again to its end, and one more start.
void AfterDeath(const Scenario& scenario, Machine& m, const Reference& reference, Checker& checker,
                bool toldDone, const std::string& at, int recoveryKilledAt = 0) {
  if (recoveryKilledAt > 0) {
    CallPoints points(Strike::kKill, recoveryKilledAt);
    {
      Process process(m, points);
      process.Start();
    }
    checker.Outside(Take(m), at + ", its recovery killed at " + points.Struck());
  }
  const auto startAndCheck = [&](const std::string& when) {
    CallPoints points;
    Process process(m, points);
    process.Start();
    const Snapshot started = Take(m);
    checker.Agrees(started, process.OffersInstall(), process.OffersUninstall(), at + ", " + when);
    checker.Outside(started, at + ", " + when);
    if (toldDone) checker.UninstallStaysDone(started, at + ", " + when);
  };
  startAndCheck("next start");
  // QF_EXPLORER_AT=<part of a run's place>: that run's log and files after the next start, to see
  // what a fault left.
  if (std::getenv("QF_EXPLORER_AT") && at.find(std::getenv("QF_EXPLORER_AT")) != std::string::npos) {
    for (const auto& e : m.log.events) std::fprintf(stderr, "LOG %s\n", e.c_str());
    std::fprintf(stderr, "%s\n", m.files.Dump().c_str());
  }
  const std::size_t from = m.ui.messages.size();
  CallPoints points;
  const bool offered = Act(scenario, m, points);
  const Snapshot ended = Take(m);
  const std::vector<std::string> told = MessagesFrom(m, from);
  checker.Finished(ended, offered ? &told : nullptr, reference.clean, at + ", the action again");
  checker.Outside(ended, at + ", the action again");
  startAndCheck("the start after");
}

std::string At(const char* mode, int k, const std::string& call) {
  return std::string(mode) + " at call " + std::to_string(k) + " (" + call + ")";
}

// The uninstall's own answer to these failures is defined, and is not that of a finished one: see
// Checker::readAsMissing.
bool UninstallDefines(const std::string& struck) {
  for (const char* call : {"registry open ", "registry query ", "registry delete ", "Attributes ",
                           "ListFolder ", "RemoveFile ", "RemoveFolder ", "HoldFolder ", "held OpenFolder "})
    if (struck.rfind(call, 0) == 0) return true;
  return false;
}

void FailAt(const Scenario& scenario, const Reference& reference, Checker& checker, int k) {
  const auto m = Arranged(scenario);
  const std::size_t from = m->ui.messages.size();
  const std::size_t reports = m->ui.errorReports.size();
  CallPoints points(Strike::kFail, k);
  const bool offered = Act(scenario, *m, points);
  const std::string at = At("failed", k, points.Struck());
  const std::string& struck = points.Struck();
  checker.readAsMissing = scenario.uninstall && UninstallDefines(struck);
  const ScopeExit endRead([&checker] { checker.readAsMissing = false; });
  const Snapshot after = Take(*m);
  checker.Whole(after, at);
  checker.Outside(after, at);
  checker.Told(*m, from, m->ui.messages.size(), reports, true, offered, after, at);
  const bool toldDone = SuccessTold(*m, from, m->ui.messages.size());
  CallPoints clean;
  Process next(*m, clean);
  next.Start();
  const Snapshot started = Take(*m);
  checker.Agrees(started, next.OffersInstall(), next.OffersUninstall(), at + ", next start");
  checker.Outside(started, at + ", next start");
  if (toldDone) checker.UninstallStaysDone(started, at + ", next start");
  (void)reference;
}

// Killed at the k-th call; with a seed, the power is cut there too.
void KillAt(const Scenario& scenario, const Reference& reference, Checker& checker, int k,
            const std::uint64_t* seed, int recoveryKilledAt = 0) {
  const auto m = Arranged(scenario);
  if (seed != nullptr) m->files.TrackDurability();
  const std::size_t from = m->ui.messages.size();
  std::size_t diedAt = 0;
  CallPoints points(Strike::kKill, k);
  points.onDeath = [&] { diedAt = m->ui.messages.size(); };
  Act(scenario, *m, points);
  std::string at = At(seed != nullptr ? "power cut" : "killed", k, points.Struck());
  if (seed != nullptr) {
    std::ostringstream text;
    text << ", seed " << *seed;
    std::mt19937_64 random(*seed + static_cast<std::uint64_t>(k));
    const std::string lost = m->files.CutPower(random);
    text << (lost.empty() ? ", nothing lost" : ", lost: " + lost);
    at += text.str();
  }
  const Snapshot after = Take(*m);
  checker.Outside(after, at);
  checker.Told(*m, from, diedAt, m->ui.errorReports.size(), false, true, after, at);
  AfterDeath(scenario, *m, reference, checker, SuccessTold(*m, from, diedAt), at, recoveryKilledAt);
}

// A kill at a call that changes nothing leaves what a kill at the next one that does leaves.
bool ChangesNothing(const std::string& call) {
  for (const char* read : {"ListFolder ", "Attributes ", "OpenForRead ", "IsPlain ", "InUse ", "HoldFolder ",
                           "HoldPlainFile ", "held OpenFolder ", "held HoldFile ", "held StillInPlace ",
                           "registry open ", "registry query ", "registry subkeys", "registry enum "})
    if (call.rfind(read, 0) == 0) return true;
  return false;
}

// The calls the next start makes after a kill at k (its recovery's).
std::vector<std::string> RecoveryCalls(const Scenario& scenario, int k) {
  const auto m = Arranged(scenario);
  CallPoints points(Strike::kKill, k);
  Act(scenario, *m, points);
  CallPoints counted;
  {
    Process process(*m, counted);
    process.Start();
  }
  return counted.Calls();
}

}  // namespace

void UserProgramAt(const Scenario& scenario, Checker& checker, int k, const std::string& call,
                   std::vector<std::string>& moves);

Tally Explore(const Scenario& scenario, Mode mode, const std::vector<std::uint64_t>& seeds) {
  const auto start = std::chrono::steady_clock::now();
  const Reference reference = Count(scenario);
  Checker checker(reference.outcomes);
  Tally tally;
  tally.scenario = scenario.name;
  tally.mode = mode;
  tally.n = reference.n;
  if (Count(scenario).n != reference.n)
    checker.Fault("the scenario does not make the same calls run after run");
  for (int k = 1; k <= reference.n; ++k) {
    switch (mode) {
      case Mode::kFail:
        FailAt(scenario, reference, checker, k);
        ++tally.runs;
        break;
      case Mode::kKill:
        KillAt(scenario, reference, checker, k, nullptr);
        ++tally.runs;
        break;
      case Mode::kPowerCut:
        for (const std::uint64_t seed : seeds) {
          KillAt(scenario, reference, checker, k, &seed);
          ++tally.runs;
        }
        break;
      case Mode::kRecoveryKilled: {
        const std::vector<std::string> calls = RecoveryCalls(scenario, k);
        for (std::size_t j = 0; j < calls.size(); ++j) {
          if (ChangesNothing(calls[j])) continue;
          KillAt(scenario, reference, checker, k, nullptr, static_cast<int>(j) + 1);
          ++tally.runs;
        }
        break;
      }
      case Mode::kUserProgram: {
        std::vector<std::string> moves;
        UserProgramAt(scenario, checker, k, reference.calls[static_cast<std::size_t>(k) - 1], moves);
        tally.runs += static_cast<int>(moves.size());
        break;
      }
    }
  }
  tally.faults = checker.Faults();
  tally.readsAsMissing = checker.ReadsAsMissing();
  tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return tally;
}

}  // namespace qf::explorer
