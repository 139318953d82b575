// The installer window: the start-up check, its looks and their transitions, the gauge's reveal,
// and the handlers of the archive component's events.
#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"
#include "fakes/RegistryKeys.h"

namespace qf {

// The form's running totals are private; the tests read them through this friend.
struct TForm1Inspector {
  // Returns the total set by the last ProgrTotalBytes event, so the tests can check that totals
  // above 32 bits survive whole.
  static std::int64_t TotalBytes(const TForm1& form) { return form.TotalBytes; }
  // The running sum of every ProgrBytesDone size, negative ones included; nothing caps it at
  // TotalBytes, so the event test ends with 11 of 3.
  static std::int64_t DoneBytes(const TForm1& form) { return form.DoneBytes; }
};

namespace {

using Names = std::vector<std::string>;

// Base classes are built before members, so the fakes exist before the form member is constructed
// from their host and platform.
class TForm1Test : public ::testing::Test, protected FakePlatform {
 protected:
  TForm1 form{host, platform};
};

// In these cases the uninstall button appears only for a four-byte REG_DWORD Installed that is
// nonzero; text, an eight-byte DWORD, zero, a missing value or a key that refuses to open keep the
// install button.
TEST(FormCreate, ChoosesTheLookFromTheRecord) {
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> record;
    const char* button;  // the button shown at 231,80
  };
  const Case cases[] = {
      {"no game key", [](FakeRegistry&) {}, "imgInstalar1"},
      {"key without full access",
       [](FakeRegistry& r) {
         r.PutDword(kGameKey, "Installed", 1);
         r.RefuseOpen(kGameKey);
       },
       "imgInstalar1"},
      {"Installed missing", [](FakeRegistry& r) { r.AddKey(kGameKey); }, "imgInstalar1"},
      {"Installed = 0 (cut-off install)", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 0); },
       "imgInstalar1"},
      {"Installed = 1", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 1); }, "imgDesinstalar1"},
      {"Installed = 2", [](FakeRegistry& r) { r.PutDword(kGameKey, "Installed", 2); }, "imgDesinstalar1"},
      {"Installed as the text 1", [](FakeRegistry& r) { r.PutText(kGameKey, "Installed", "1"); },
       "imgInstalar1"},
      {"Installed as 8 bytes of REG_DWORD",
       [](FakeRegistry& r) {
         r.PutValue(kGameKey, "Installed", kRegDword, {1, 0, 0, 0, 0, 0, 0, 0});
       },
       "imgInstalar1"},
  };
  for (const auto& c : cases) {
    // Each case needs its own clean registry, filled by the case's record before the form is built
    // and Created runs, so the fixture's shared fakes are not used.
    FakePlatform fakes;
    c.record(fakes.registry);
    TForm1 form(fakes.host, fakes.platform);
    form.Created();
    EXPECT_EQ(VisibleElements(form), (Names{"CoolForm1", c.button, "imgSalir1"})) << c.name;
    EXPECT_EQ(form.ControlAt(240, 90)->Name(), c.button) << c.name;
    // No registry handle stays open after the check, even when the open is refused or the value is
    // malformed.
    EXPECT_EQ(fakes.registry.OpenHandleCount(), 0) << c.name;
    EXPECT_TRUE(fakes.ui.errorReports.empty()) << c.name;
  }
}

// Each entry is the control's name, visibility, enabled state, left,top and width x height, listed
// in the form's control order.
TEST_F(TForm1Test, StartsInTheDesignedNotInstalledLook) {
  const Names expected = {
      "CoolForm1 visible enabled 0,0 638x342",        "imgInstalar1 visible enabled 231,80 126x30",
      "imgDesinstalar1 hidden enabled 216,48 148x32", "imgSalir1 visible enabled 304,120 50x33",
      "ProgressBar1 hidden enabled 295,244 235x13",   "imgInstalar2 hidden disabled 87,80 126x30",
      "imgSalir2 hidden disabled 184,120 50x33",
      "info hidden enabled 296,256 162x13",  // 27 characters of the fake font
      "Label1 hidden enabled 296,232 162x13",         "imgDesinstalar2 hidden enabled 224,56 148x32",
  };
  Names actual;
  for (const TControl* c : form.Controls()) actual.push_back(Describe(*c));
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(form.info.Caption(), "Iniciando la instalación...");
  EXPECT_EQ(form.imgInstalar1.cursor, Cursor::HandPoint);
  EXPECT_EQ(form.CoolForm1.cursor, Cursor::Arrow);
}

// The steps run in order on the same form, so each one checks the change from the look before it,
// not a look built from scratch.
TEST_F(TForm1Test, LooksAndWhatAPressAtEachButtonPlaceReaches) {
  struct Step {
    const char* look;
    std::function<void(TForm1&)> apply;
    Names visible;
    const char* atInstallPlace;  // what a press at 240,90 reaches
    const char* atExitPlace;     // ... and at 320,130
  };
  const Step steps[] = {
      {"installed",
       [](TForm1& f) { f.ShowInstalledLook(); },
       {"CoolForm1", "imgDesinstalar1", "imgSalir1"},
       "imgDesinstalar1",
       "imgSalir1"},
      {"not installed",
       [](TForm1& f) { f.ShowNotInstalledLook(); },
       {"CoolForm1", "imgInstalar1", "imgSalir1"},
       "imgInstalar1",
       "imgSalir1"},
      {"installing",
       [](TForm1& f) {
         // This is the install sequence: hide the live buttons, open the gauge, then show the two
         // labels. No button is left at either place, so presses there reach the window background
         // CoolForm1.
         f.EnterInstallBusyLook();
         f.RevealGauge();
         f.ShowInfoLabel();
         f.ShowStageLabel("Instalando el juego...");
       },
       {"CoolForm1", "ProgressBar1", "imgInstalar2", "imgSalir2", "info", "Label1"},
       "CoolForm1",
       "CoolForm1"},
      {"installed after the install",
       [](TForm1& f) { f.LeaveInstallBusyLook(); },
       {"CoolForm1", "imgDesinstalar1", "imgSalir1"},
       "imgDesinstalar1",
       "imgSalir1"},
      {"uninstalling",
       [](TForm1& f) { f.EnterUninstallBusyLook(); },
       {"CoolForm1", "imgSalir2", "imgDesinstalar2"},
       "imgDesinstalar2",
       "CoolForm1"},
  };
  // The designed positions differ from the two places (imgDesinstalar1 at 216,48, imgInstalar2 at
  // 87,80), so each look must move the buttons it shows.
  for (const auto& s : steps) {
    s.apply(form);
    EXPECT_EQ(VisibleElements(form), s.visible) << s.look;
    EXPECT_EQ(form.ControlAt(240, 90)->Name(), s.atInstallPlace) << s.look;
    EXPECT_EQ(form.ControlAt(320, 130)->Name(), s.atExitPlace) << s.look;
    // Every shown button stands at one of the two places.
    for (const TImage* b :
         {&form.imgInstalar1, &form.imgDesinstalar1, &form.imgInstalar2, &form.imgDesinstalar2})
      if (b->Visible())
        EXPECT_EQ(Describe(*b).find(" 231,80 ") != std::string::npos, true) << s.look << b->Name();
    // Top is below 1000 here, so Left*1000+Top packs both coordinates into one number: 304 and 120
    // give 304120.
    for (const TImage* b : {&form.imgSalir1, &form.imgSalir2})
      if (b->Visible()) EXPECT_EQ(b->Left() * 1000 + b->Top(), 304120) << s.look << b->Name();
  }
}

TEST_F(TForm1Test, BusyLooksRepaintTheWholeWindowAtOnce) {
  form.EnterInstallBusyLook();
  // Exactly one repaint of the full 638x342 window area, not one per changed control.
  ASSERT_EQ(host.repainted.size(), 1u);
  EXPECT_EQ(host.repainted[0], (Rect{0, 0, 638, 342}));
  host.repainted.clear();
  form.LeaveInstallBusyLook();  // no repaint of its own
  EXPECT_TRUE(host.repainted.empty());
  form.EnterUninstallBusyLook();
  EXPECT_EQ(host.repainted.size(), 1u);
}

// The gauge grows one pixel per step from height 2 to 18, centred on row 250: the top is 250 -
// h/2, so h=2 paints from 249 and h=18 from 241, which becomes the gauge's final top.
TEST_F(TForm1Test, RevealOpensTheGaugeAroundRow250In17Steps) {
  form.RevealGauge();
  ASSERT_EQ(host.repainted.size(), 17u);
  for (int h = 2; h <= 18; ++h) {
    const Rect& painted = host.repainted[h - 2];
    EXPECT_EQ(painted, (Rect{295, 250 - h / 2, 235, h})) << "step h=" << h;
  }
  // One sleep of 50 per step, 17 in all, recorded in order by the fake.
  EXPECT_EQ(ui.sleeps, std::vector<unsigned>(17, 50u));
  EXPECT_EQ(ui.processMessagesCalls, 0);  // the reveal lets no input through
  // After the reveal the gauge is 18 high with top 241, not its designed 13 high at 244.
  EXPECT_EQ(Describe(form.ProgressBar1), "ProgressBar1 visible enabled 295,241 235x18");
  EXPECT_EQ(form.ProgressBar1.PercentDone(), 0);
}

// Label1 at 228 and 13 high ends at row 241, where the gauge begins. info at 258 covers the
// gauge's last row, 241 + 18 - 1.
TEST_F(TForm1Test, LabelsSitOnAndAboveTheRevealedGauge) {
  form.RevealGauge();
  host.repainted.clear();
  form.ShowInfoLabel();
  EXPECT_EQ(form.info.Top(), 258);
  EXPECT_TRUE(form.info.Visible());
  ASSERT_EQ(host.repainted.size(), 1u);

  form.ShowStageLabel("Actualizando carpetas de instalación...");
  EXPECT_EQ(form.Label1.Top(), 228);
  EXPECT_EQ(form.Label1.Left(), 296);
  EXPECT_EQ(host.repainted.size(), 1u);  // shown, but not painted yet

  // The repaint is 6*39 wide: the old 39-character caption at the fake font's 6 pixels per
  // character, wider than the new text's 22.
  form.SetStageText("Instalando el juego...");
  ASSERT_EQ(host.repainted.size(), 2u);
  // The longer old text is repainted away along with the new one.
  EXPECT_EQ(host.repainted.back(), (Rect{296, 228, 6 * 39, 13}));

  form.SetInfoText("Rutas localizadas...");
  EXPECT_EQ(form.info.Caption(), "Rutas localizadas...");
  // 162 pixels is the old 27-character caption, longer than the new text's 20, so here too the
  // wider of the old and new text is repainted.
  EXPECT_EQ(host.repainted.back(), (Rect{296, 258, 6 * 27, 13}));
}

// ProgrTotalBytes sets the total and puts the gauge at 1. ProgrFileStart shows the file name in
// info without moving the gauge. ProgrCount changes nothing shown. ProgrBatchEnd returns the gauge
// to 1 and empties info.
TEST_F(TForm1Test, ProgressEventsDriveTheGaugeAndTheInfoLine) {
  form.RevealGauge();
  struct Step {
    ProgressType type;
    const char* file;
    std::int64_t size;
    std::int64_t progress;
    const char* info;
  };
  // Tracing DoneBytes of 3: 1 gives 3334, 2 gives 6668, 3 gives 10001. The -2 brings it back to 1,
  // and +10 makes 11, whose position is above 10001 and is held at the maximum.
  const Step steps[] = {
      {ProgressType::ProgrTotalBytes, "", 3, 1, "Iniciando la instalación..."},
      {ProgressType::ProgrFileStart, "datos\\a.txt", 1, 1, "datos\\a.txt"},
      {ProgressType::ProgrBytesDone, "", 1, 3334, "datos\\a.txt"},
      {ProgressType::ProgrCount, "", 99, 3334, "datos\\a.txt"},
      {ProgressType::ProgrBytesDone, "", 1, 6668, "datos\\a.txt"},
      {ProgressType::ProgrBytesDone, "", 1, 10001, "datos\\a.txt"},
      {ProgressType::ProgrBytesDone, "", -2, 3334, "datos\\a.txt"},   // a negative count lowers it
      {ProgressType::ProgrBytesDone, "", 10, 10001, "datos\\a.txt"},  // beyond the total: full
      {ProgressType::ProgrBatchEnd, "", 0, 1, ""},
  };
  int pumps = 0;
  for (const auto& s : steps) {
    form.ZipMaster1Progress(form.ZipMaster1, s.type, s.file, s.size);
    EXPECT_EQ(form.ProgressBar1.Progress(), s.progress) << static_cast<int>(s.type) << " " << s.size;
    EXPECT_EQ(form.info.Caption(), s.info) << static_cast<int>(s.type);
    EXPECT_EQ(ui.processMessagesCalls, ++pumps) << "messages run after every event";
  }
  // ProgrTotalBytes raised the gauge's maximum to the full 10001 scale.
  EXPECT_EQ(form.ProgressBar1.MaxValue(), 10001);
  EXPECT_EQ(TForm1Inspector::TotalBytes(form), 3);
  // ProgrBatchEnd resets the gauge but not the running totals: DoneBytes is 1+1+1-2+10 = 11.
  EXPECT_EQ(TForm1Inspector::DoneBytes(form), 11);
}

// No ProgrTotalBytes has set the maximum to 10001, so the gauge keeps its designed range, while
// the bytes still add into DoneBytes.
TEST_F(TForm1Test, BytesBeforeAnyTotalFillTheGauge) {
  form.ZipMaster1Progress(form.ZipMaster1, ProgressType::ProgrBytesDone, "", 5);
  EXPECT_EQ(form.ProgressBar1.Progress(), 100);  // 10001 clamped to the designed maximum
  EXPECT_EQ(form.ProgressBar1.PercentDone(), 100);
  EXPECT_EQ(TForm1Inspector::DoneBytes(form), 5);
}

// Both sizes exceed 32 bits. ProgressPosition(3e9, 6e9) is 5001, and 5001 of 10001 shows as 50
// percent.
TEST_F(TForm1Test, TotalsBeyond2GiBReachTheGaugeWhole) {
  form.ZipMaster1Progress(form.ZipMaster1, ProgressType::ProgrTotalBytes, "", 6'000'000'000LL);
  form.ZipMaster1Progress(form.ZipMaster1, ProgressType::ProgrBytesDone, "", 3'000'000'000LL);
  EXPECT_EQ(TForm1Inspector::TotalBytes(form), 6'000'000'000LL);
  EXPECT_EQ(form.ProgressBar1.Progress(), 5001);
  EXPECT_EQ(form.ProgressBar1.PercentDone(), 50);
}

// A message is shown only for a code above zero with Unattended false, prefixed by "Error Msg: ".
// Every call pumps messages once, whether or not it shows anything.
TEST_F(TForm1Test, MessagesShowOnlyForPositiveCodes) {
  struct Case {
    std::int32_t code;
    bool unattended;
    Names shown;
  };
  const Case cases[] = {
      {0, false, {}},
      {-1, false, {}},
      {1, false, {"Error Msg: datos\\a.txt: error de CRC"}},
      {1, true, {}},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    const int pumpsBefore = ui.processMessagesCalls;
    // The component's Unattended flag is set before each case, because the handler reads it on
    // every call.
    form.ZipMaster1.Unattended = c.unattended;
    form.ZipMaster1Message(form.ZipMaster1, c.code, "datos\\a.txt: error de CRC");
    EXPECT_EQ(ui.messages, c.shown) << c.code;
    EXPECT_EQ(ui.processMessagesCalls, pumpsBefore + 1) << c.code;
  }
}

TEST_F(TForm1Test, ExitClosesTheWindow) {
  form.Click(form.imgSalir1);
  EXPECT_EQ(host.closeCalls, 1);
  form.Click(form.imgSalir2);  // the disabled twin never delivers a click
  EXPECT_EQ(host.closeCalls, 1);
}

// In each look the tab order holds only the visible, enabled buttons, with Exit last. The busy
// looks have none, so nothing has focus and Esc is neither handled nor closes the window.
TEST_F(TForm1Test, TabOrderOfEachLookIsItsLiveButtonsAndEscIsExit) {
  struct Step {
    const char* look;
    std::function<void(TForm1&)> apply;
    Names tabOrder;
  };
  const Step steps[] = {
      {"not installed", [](TForm1&) {}, {"imgInstalar1", "imgSalir1"}},
      {"installed", [](TForm1& f) { f.ShowInstalledLook(); }, {"imgDesinstalar1", "imgSalir1"}},
      {"installing",
       [](TForm1& f) {
         // The install begins from the not-installed look, because the step before left the
         // installed one.
         f.ShowNotInstalledLook();
         f.EnterInstallBusyLook();
         f.RevealGauge();
         f.ShowInfoLabel();
         f.ShowStageLabel("Instalando el juego...");
       },
       {}},
      {"installed after the install",
       [](TForm1& f) { f.LeaveInstallBusyLook(); },
       {"imgDesinstalar1", "imgSalir1"}},
      {"uninstalling", [](TForm1& f) { f.EnterUninstallBusyLook(); }, {}},
  };
  for (const Step& s : steps) {
    s.apply(form);
    Names order;
    for (const TControl* c : form.TabOrder()) order.push_back(c->Name());
    EXPECT_EQ(order, s.tabOrder) << s.look;
    EXPECT_EQ(form.Focused() ? form.Focused()->Name() : "", s.tabOrder.empty() ? "" : s.tabOrder[0])
        << s.look << ": the focus is on the first live button";
    // Round the tab order and back to where it started.
    for (std::size_t i = 0; i < s.tabOrder.size(); ++i) form.KeyDown(Key::Tab);
    EXPECT_EQ(form.Focused() ? form.Focused()->Name() : "", s.tabOrder.empty() ? "" : s.tabOrder[0])
        << s.look;
    const int closesBefore = host.closeCalls;
    // KeyDown returns whether the key was handled.
    EXPECT_EQ(form.KeyDown(Key::Escape), !s.tabOrder.empty())
        << s.look << ": Esc is Exit only when Exit is live";
    EXPECT_EQ(host.closeCalls, closesBefore + (s.tabOrder.empty() ? 0 : 1)) << s.look;
  }
}

// Tab moves the focus from imgInstalar1 to imgSalir1, and Enter activates it. In the install busy
// look imgSalir2 is disabled, so Space is not handled even when focus is forced onto it.
TEST_F(TForm1Test, EnterOnExitClosesAndSpaceOnTheGreyedTwinDoesNothing) {
  form.KeyDown(Key::Tab);
  ASSERT_EQ(form.Focused(), &form.imgSalir1);
  form.KeyDown(Key::Enter);
  EXPECT_EQ(host.closeCalls, 1);
  form.EnterInstallBusyLook();
  form.SetFocus(form.imgSalir2);
  EXPECT_FALSE(form.KeyDown(Key::Space));
  EXPECT_EQ(host.closeCalls, 1);
}

}  // namespace
}  // namespace qf
