// The form as readers on other threads get it: whole states the window's thread publishes, each
// one as it was when published, however the form changes meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "fakes/FakePlatform.h"
#include "platform/AccessibleState.h"
#include "toolkit/AccessibleTree.h"

namespace qf {
namespace {

// The window thread's side: the form's tree as it is now.
AccessibleSnapshot Snapshot(const TForm& form, bool focused) {
  AccessibleSnapshot snapshot;
  snapshot.elements = AccessibleElements(form);
  snapshot.title = "Quillfen";
  snapshot.windowFocused = focused;
  return snapshot;
}

class AccessibleSnapshotTest : public ::testing::Test, protected FakePlatform {
 protected:
  AccessibleSnapshotTest() {
    form.EnterInstallBusyLook();
    form.RevealGauge();
    form.ShowInfoLabel();
    form.ProgressBar1.SetMaxValue(100);
  }
  // The gauge's value and the file line, which the writer keeps equal.
  static std::pair<std::string, std::string> GaugeAndLine(const AccessibleSnapshot& snapshot) {
    std::pair<std::string, std::string> seen;
    for (const AccessibleElement& e : snapshot.elements) {
      if (e.role == AccessibleRole::ProgressBar) seen.first = e.value;
      if (e.childId == 7) seen.second = e.name + "%";
    }
    return seen;
  }
  TForm1 form{host, platform};
};

TEST_F(AccessibleSnapshotTest, StartsEmptyAndIsReplacedWhole) {
  AccessibleState state;
  EXPECT_TRUE(state.Current()->elements.empty()) << "before the first publication, nothing";
  form.ProgressBar1.SetProgress(37);
  form.SetInfoText("37");
  state.Publish(Snapshot(form, true));
  const auto held = state.Current();
  form.ProgressBar1.SetProgress(80);
  form.SetInfoText("80");
  EXPECT_EQ(GaugeAndLine(*held), std::make_pair(std::string("37%"), std::string("37%")))
      << "what is published does not follow the form by itself";
  state.Publish(Snapshot(form, false));
  EXPECT_EQ(GaugeAndLine(*state.Current()), std::make_pair(std::string("80%"), std::string("80%")));
  EXPECT_FALSE(state.Current()->windowFocused);
  EXPECT_EQ(GaugeAndLine(*held).first, "37%") << "a reader holding the old state keeps it intact";
  EXPECT_TRUE(held->windowFocused);
  EXPECT_EQ(state.Current()->elements.size(), AccessibleElements(form).size());
}

TEST_F(AccessibleSnapshotTest, ReadersOnOtherThreadsNeverSeeHalfAChange) {
  AccessibleState state;
  form.SetInfoText("0");
  state.Publish(Snapshot(form, true));
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0}, backwards{0}, reads{0};
  auto reader = [&] {
    int last = -1;
    while (writing.load()) {
      const auto snapshot = state.Current();
      const auto [gauge, line] = GaugeAndLine(*snapshot);
      if (gauge != line) ++torn;
      const int percent = std::atoi(gauge.c_str());
      if (percent < last) ++backwards;
      last = percent;
      ++reads;
    }
  };
  std::thread first(reader), second(reader);
  // The window's thread: every change to the gauge and its line, then the state published.
  for (int round = 0; round < 20; ++round)
    for (int percent = 0; percent <= 100; ++percent) {
      form.ProgressBar1.SetProgress(percent);
      form.SetInfoText(std::to_string(percent));
      state.Publish(Snapshot(form, true));
    }
  while (reads.load() < 100) std::this_thread::yield();
  writing = false;
  first.join();
  second.join();
  EXPECT_EQ(torn.load(), 0) << "a gauge and a line from two different changes";
  // Each round starts again at 0; a reader sees at most that many steps back.
  EXPECT_LE(backwards.load(), 2 * 20);
}

}  // namespace
}  // namespace qf
