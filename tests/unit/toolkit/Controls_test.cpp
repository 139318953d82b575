// The form model: stacking and hit-testing, the gauge's arithmetic and repaint rule, labels.
#include <gtest/gtest.h>

#include "fakes/FakeFormHost.h"
#include "fakes/FakeUi.h"
#include "toolkit/TForm.h"

namespace qf {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  testing::FakeFormHost host;
  FakeUi ui;
  TForm form{host, ui, 638, 342};
};

TEST_F(ControlsTest, HitTestingAsksTheTopmostVisibleEnabledElement) {
  TCoolForm background(form, "bg", {0, 0, 638, 342});
  TImage lower(form, "lower", PictureId::Instalar, {10, 10, 100, 30}, true, true);
  TImage upper(form, "upper", PictureId::Salir, {50, 10, 100, 30}, true, true);
  TImage disabled(form, "disabled", PictureId::SalirGris, {200, 10, 50, 30}, true, false);
  TImage hidden(form, "hidden", PictureId::SalirGris, {300, 10, 50, 30}, false, true);
  struct Case {
    int x, y;
    const char* expected;
  };
  const Case cases[] = {
      {20, 20, "lower"},  {60, 20, "upper"},  // the later element wins where they overlap
      {149, 39, "upper"}, {150, 20, "bg"},    // right and bottom edges are exclusive
      {210, 20, "bg"},                        // a disabled element lets the press through to the background
      {310, 20, "bg"},                        // so does a hidden one
      {637, 341, "bg"},
  };
  for (const auto& c : cases) {
    TControl* hit = form.ControlAt(c.x, c.y);
    ASSERT_NE(hit, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(hit->Name(), c.expected) << c.x << "," << c.y;
  }
  EXPECT_EQ(form.ControlAt(638, 10), nullptr);
}

TEST_F(ControlsTest, ClickRunsOnlyLiveElementsAndReportsEscapingErrors) {
  TImage button(form, "button", PictureId::Instalar, {0, 0, 10, 10}, true, true);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  form.Click(button);
  button.SetVisible(false);
  form.Click(button);
  EXPECT_EQ(clicks, 1);

  button.SetVisible(true);
  button.OnClick = [] { throw std::runtime_error("Failed to set data for 'Installed'"); };
  form.Click(button);
  button.OnClick = [] { throw std::runtime_error("Access denied"); };
  form.Click(button);
  EXPECT_EQ(ui.errorReports,
            (std::vector<std::string>{"Failed to set data for 'Installed'", "Access denied."}));
}

TEST_F(ControlsTest, GaugePercentageAndClamping) {
  TGauge gauge(form, "gauge", {295, 241, 235, 18}, true);
  struct Case {
    std::int64_t max, progress;
    int percent;
    std::int64_t stored;
  };
  const Case cases[] = {
      {100, 0, 0, 0},
      {100, 55, 55, 55},
      {100, -5, 0, 0},       // below: clamped to min
      {100, 250, 100, 100},  // above: clamped to max
      {10001, 1, 0, 1},
      {10001, 5001, 50, 5001},
      {10001, 10000, 99, 10000},
      {10001, 10001, 100, 10001},
      {10001, 2147483647, 100, 10001},
      {0, 7, 0, 0},  // an empty range shows 0
  };
  for (const auto& c : cases) {
    gauge.SetProgress(0);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.Progress(), c.stored) << c.max << "/" << c.progress;
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.max << "/" << c.progress;
  }
}

TEST_F(ControlsTest, GaugeRepaintsAtOnceOnlyWhenThePercentageChanges) {
  TGauge gauge(form, "gauge", {295, 241, 235, 18}, true);
  gauge.SetMaxValue(10001);
  host.repainted.clear();
  gauge.SetProgress(1);   // 0 %: no change
  gauge.SetProgress(50);  // still 0 %
  EXPECT_TRUE(host.repainted.empty());
  gauge.SetProgress(101);  // 1 %
  EXPECT_EQ(host.repainted.size(), 1u);
  gauge.SetProgress(101);  // the same value: nothing
  gauge.SetProgress(150);  // still 1 %
  EXPECT_EQ(host.repainted.size(), 1u);
  gauge.SetProgress(10001);
  EXPECT_EQ(host.repainted.size(), 2u);
  EXPECT_EQ(host.repainted.back(), (Rect{295, 241, 235, 18}));
}

TEST_F(ControlsTest, GaugeMaxValueLowersProgressAndRepaints) {
  TGauge gauge(form, "gauge", {0, 0, 10, 10}, true);
  gauge.SetProgress(80);
  host.repainted.clear();
  gauge.SetMaxValue(100);  // unchanged maximum: nothing
  EXPECT_TRUE(host.repainted.empty());
  gauge.SetMaxValue(50);
  EXPECT_EQ(gauge.Progress(), 50);
  EXPECT_EQ(gauge.PercentDone(), 100);
  EXPECT_EQ(host.repainted.size(), 1u);
}

TEST_F(ControlsTest, LabelSizeFollowsItsTextAndAShorterTextClearsTheLongerOne) {
  TLabel label(form, "label", FontKind::LabelInfo, {296, 258, 116, 13}, "Iniciando la instalación...", true);
  EXPECT_EQ(label.Width(), 6 * 27);
  host.invalidated.clear();
  label.SetCaption("a&&b &Salir");  // shows "a&b Salir"
  EXPECT_EQ(label.Width(), 6 * 9);
  EXPECT_EQ(label.Height(), 13);
  ASSERT_FALSE(host.invalidated.empty());
  // The marked area covers the old, longer text.
  EXPECT_GE(host.invalidated.back().Right(), 296 + 6 * 27);
}

TEST_F(ControlsTest, ChangesOfAHiddenElementMarkNothing) {
  TImage image(form, "image", PictureId::Salir, {10, 10, 50, 33}, false, true);
  image.SetLeft(100);
  image.SetTop(100);
  EXPECT_TRUE(host.invalidated.empty());
  image.SetVisible(true);
  EXPECT_EQ(host.invalidated.back(), (Rect{100, 100, 50, 33}));
}

// Three buttons side by side, the middle one without a handler, and a disabled one.
struct KeyboardForm {
  KeyboardForm(TForm& form)
      : background(form, "bg", {0, 0, 638, 342}),
        first(form, "first", PictureId::Instalar, {10, 10, 100, 30}, true, true),
        inert(form, "inert", PictureId::DesinstalarGris, {120, 10, 100, 30}, true, true),
        disabled(form, "disabled", PictureId::SalirGris, {230, 10, 50, 30}, true, false),
        last(form, "last", PictureId::Salir, {300, 10, 50, 33}, true, true) {
    for (TImage* b : {&first, &disabled, &last}) b->OnClick = [this, b] { clicked.push_back(b->Name()); };
    form.cancelControl = &last;
  }
  TCoolForm background;
  TImage first, inert, disabled, last;
  std::vector<std::string> clicked;
};

std::vector<std::string> NamesOf(const std::vector<TControl*>& controls) {
  std::vector<std::string> names;
  for (const TControl* c : controls) names.push_back(c->Name());
  return names;
}

TEST_F(ControlsTest, TabMovesRoundTheLiveButtonsInStackingOrder) {
  KeyboardForm k(form);
  EXPECT_EQ(NamesOf(form.TabOrder()), (std::vector<std::string>{"first", "last"}))
      << "no handler or disabled: no tab stop";
  ASSERT_NE(form.Focused(), nullptr);
  struct Step {
    Key key;
    bool shift;
    const char* focused;
  };
  const Step steps[] = {
      {Key::Tab, false, "last"},
      {Key::Tab, false, "first"},  // round again
      {Key::Tab, true, "last"},
      {Key::Tab, true, "first"},
  };
  EXPECT_EQ(form.Focused()->Name(), "first") << "the first live button has the focus at start";
  for (const Step& s : steps) {
    EXPECT_TRUE(form.KeyDown(s.key, s.shift));
    EXPECT_EQ(form.Focused()->Name(), s.focused) << (s.shift ? "Shift+Tab" : "Tab");
  }
  EXPECT_TRUE(k.clicked.empty()) << "moving the focus clicks nothing";
}

TEST_F(ControlsTest, FocusFollowsTheLiveButtonsAndComesBack) {
  KeyboardForm k(form);
  form.SetFocus(k.last);
  k.last.SetVisible(false);
  EXPECT_EQ(form.Focused(), &k.first) << "a hidden button hands the focus on";
  k.first.SetVisible(false);
  EXPECT_EQ(form.Focused(), nullptr) << "no live button, no focus";
  EXPECT_FALSE(form.KeyDown(Key::Tab));
  k.last.SetVisible(true);
  EXPECT_EQ(form.Focused(), &k.last) << "the focus comes back once it is live again";
  form.SetFocus(k.disabled);
  EXPECT_EQ(form.Focused(), &k.last) << "a disabled button takes no focus";
}

TEST_F(ControlsTest, EnterAndSpacePressTheFocusedButtonAndEscPressesTheCancelButton) {
  struct Case {
    const char* name;
    Key key;
    bool lastShown;
    std::vector<std::string> clicked;
    bool handled;
  };
  const Case cases[] = {
      {"Enter", Key::Enter, true, {"first"}, true},
      {"Space", Key::Space, true, {"first"}, true},
      {"Esc", Key::Escape, true, {"last"}, true},
      {"Esc while the cancel button is hidden", Key::Escape, false, {}, false},
      {"Enter with the focused button's twin hidden", Key::Enter, false, {"first"}, true},
  };
  for (const Case& c : cases) {
    testing::FakeFormHost caseHost;
    TForm caseForm{caseHost, ui, 638, 342};
    KeyboardForm k(caseForm);
    k.last.SetVisible(c.lastShown);
    EXPECT_EQ(caseForm.KeyDown(c.key), c.handled) << c.name;
    EXPECT_EQ(k.clicked, c.clicked) << c.name;
  }
}

TEST_F(ControlsTest, KeysPressOnlyThroughClickSoNothingDeadIsReached) {
  KeyboardForm k(form);
  k.first.OnClick = [&] {
    k.first.SetVisible(false);
    k.last.SetVisible(false);
    k.clicked.push_back("first");
  };
  EXPECT_TRUE(form.KeyDown(Key::Enter));
  // Nothing is live now: every key falls on nothing.
  for (Key key : {Key::Enter, Key::Space, Key::Escape, Key::Tab}) EXPECT_FALSE(form.KeyDown(key));
  EXPECT_EQ(k.clicked, (std::vector<std::string>{"first"}));
}

TEST_F(ControlsTest, FocusMarkShowsWhileFocusedOnceTheKeyboardIsUsedOrCuesAreOn) {
  struct Case {
    const char* name;
    bool windowFocused, cuesAlways, keyUsed;
    bool shown;
  };
  const Case cases[] = {
      {"focused window, no key yet, cues off", true, false, false, false},
      {"focused window, a key used", true, false, true, true},
      {"focused window, cues always", true, true, false, true},
      {"window without the focus", false, true, true, false},
  };
  for (const Case& c : cases) {
    testing::FakeFormHost caseHost;
    TForm caseForm{caseHost, ui, 638, 342};
    KeyboardForm k(caseForm);
    caseForm.SetKeyboardCuesAlways(c.cuesAlways);
    caseForm.SetWindowFocused(c.windowFocused);
    if (c.keyUsed) caseForm.KeyDown(Key::Tab, true);  // Shift+Tab twice: back on the first
    if (c.keyUsed) caseForm.KeyDown(Key::Tab, true);
    EXPECT_EQ(caseForm.FocusMarkOn(), c.shown ? &k.first : nullptr) << c.name;
  }
}

TEST_F(ControlsTest, AMovedFocusMarkMarksItsOldAndNewPlaceForPainting) {
  KeyboardForm k(form);
  form.SetWindowFocused(true);
  form.SetKeyboardCuesAlways(true);
  EXPECT_EQ(host.invalidated.back(), (Rect{9, 9, 102, 32})) << "one pixel outside the first button";
  host.invalidated.clear();
  form.KeyDown(Key::Tab);
  EXPECT_EQ(host.invalidated, (std::vector<Rect>{{9, 9, 102, 32}, {299, 9, 52, 35}}));
  host.invalidated.clear();
  form.KeyDown(Key::Enter);  // the handler changes nothing: no mark moves
  EXPECT_TRUE(host.invalidated.empty());
  k.last.SetLeft(400);
  EXPECT_EQ(host.invalidated.back(), (Rect{399, 9, 52, 35})) << "the mark goes with its button";
}

}  // namespace
}  // namespace qf
