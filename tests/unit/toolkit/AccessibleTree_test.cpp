// The window as a screen reader sees it: the elements' roles, names, values and states in each
// look, and the changes it is told of.
#include "toolkit/AccessibleTree.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;

// "<id> <role> "<name>" [value] states...": one line an element.
std::string Line(const AccessibleElement& e) {
  static const char* const kRoles[] = {"button", "progress", "text"};
  std::string line =
      std::to_string(e.childId) + " " + kRoles[static_cast<int>(e.role)] + " \"" + e.name + "\"";
  if (!e.value.empty()) line += " " + e.value;
  if (e.invisible) line += " invisible";
  if (e.unavailable) line += " unavailable";
  if (e.focusable) line += " focusable";
  if (e.focused) line += " focused";
  return line;
}

Names Tree(const TForm& form) {
  Names lines;
  for (const AccessibleElement& e : AccessibleElements(form)) lines.push_back(Line(e));
  return lines;
}

class AccessibleTreeTest : public ::testing::Test, protected FakePlatform {
 protected:
  TForm1 form{host, platform};
};

TEST_F(AccessibleTreeTest, EachLookShowsItsButtonsGaugeAndLabels) {
  struct Step {
    const char* look;
    std::function<void(TForm1&)> apply;
    Names tree;
  };
  const Step steps[] = {
      {"not installed",
       [](TForm1&) {},
       {"1 button \"Instalar el juego\" focusable focused", "2 button \"Desinstalar el juego\" invisible",
        "3 button \"Salir\" focusable", "4 progress \"Progreso de la instalación\" 0% invisible",
        "5 button \"Instalar el juego\" invisible unavailable", "6 button \"Salir\" invisible unavailable",
        "7 text \"Iniciando la instalación...\" invisible",
        "8 text \"Iniciando la instalación...\" invisible",
        "9 button \"Desinstalar el juego\" invisible unavailable"}},
      {"installing",
       [](TForm1& f) {
         f.EnterInstallBusyLook();
         f.RevealGauge();
         f.ShowInfoLabel();
         f.ShowStageLabel("Instalando el juego...");
         f.ProgressBar1.SetMaxValue(10001);
         f.ProgressBar1.SetProgress(3701);
         f.SetInfoText("datos\\niveles\\nivel1.txt");
       },
       {"1 button \"Instalar el juego\" invisible", "2 button \"Desinstalar el juego\" invisible",
        "3 button \"Salir\" invisible", "4 progress \"Progreso de la instalación\" 37%",
        "5 button \"Instalar el juego\" unavailable",  // the greyed twins stand in
        "6 button \"Salir\" unavailable", "7 text \"datos\\niveles\\nivel1.txt\"",
        "8 text \"Instalando el juego...\"", "9 button \"Desinstalar el juego\" invisible unavailable"}},
      {"installed",
       [](TForm1& f) { f.LeaveInstallBusyLook(); },
       {"1 button \"Instalar el juego\" invisible", "2 button \"Desinstalar el juego\" focusable focused",
        "3 button \"Salir\" focusable", "4 progress \"Progreso de la instalación\" 37% invisible",
        "5 button \"Instalar el juego\" invisible unavailable", "6 button \"Salir\" invisible unavailable",
        "7 text \"datos\\niveles\\nivel1.txt\" invisible", "8 text \"Instalando el juego...\" invisible",
        "9 button \"Desinstalar el juego\" invisible unavailable"}},
      {"uninstalling",
       [](TForm1& f) { f.EnterUninstallBusyLook(); },
       {"1 button \"Instalar el juego\" invisible", "2 button \"Desinstalar el juego\" invisible",
        "3 button \"Salir\" invisible", "4 progress \"Progreso de la instalación\" 37% invisible",
        "5 button \"Instalar el juego\" invisible unavailable", "6 button \"Salir\" unavailable",
        "7 text \"datos\\niveles\\nivel1.txt\" invisible", "8 text \"Instalando el juego...\" invisible",
        "9 button \"Desinstalar el juego\" unavailable"}},  // greyed, though enabled: it has no handler
  };
  for (const Step& s : steps) {
    s.apply(form);
    EXPECT_EQ(Tree(form), s.tree) << s.look;
  }
  // Where they are: the place of each element, in client pixels.
  const std::vector<AccessibleElement> elements = AccessibleElements(form);
  EXPECT_EQ(elements[5].bounds, (Rect{304, 120, 50, 33}));
  EXPECT_EQ(elements[8].bounds, (Rect{231, 80, 148, 32}));
}

TEST_F(AccessibleTreeTest, ALabelIsNamedByTheTextItShows) {
  struct Case {
    const char* caption;
    const char* name;
  };
  const Case cases[] = {{"a&&b", "a&b"}, {"&Salir", "Salir"}, {"fin&", "fin&"}, {"", ""}};
  for (const Case& c : cases) {
    form.SetInfoText(c.caption);
    EXPECT_EQ(AccessibleElements(form)[6].name, c.name) << c.caption;
  }
}

// In the not-installed look: Instalar and Salir are live, the rest hidden or greyed.
TEST_F(AccessibleTreeTest, OnlyALiveButtonOffersItsDefaultAction) {
  Names actions;
  for (const AccessibleElement& e : AccessibleElements(form)) actions.push_back(e.action);
  EXPECT_EQ(actions, (Names{"Presionar", "", "Presionar", "", "", "", "", "", ""}));
}

TEST_F(AccessibleTreeTest, ChildIdsFollowTheStackingOrderWithoutTheBackground) {
  EXPECT_EQ(AccessibleChildId(form, 0), 0) << "the background is the window itself";
  for (std::size_t i = 1; i < form.Controls().size(); ++i)
    EXPECT_EQ(AccessibleChildId(form, i), static_cast<int>(i)) << form.Controls()[i]->Name();
}

TEST_F(AccessibleTreeTest, ReadersAreToldOfLooksTextsPercentagesAndTheFocus) {
  struct Step {
    const char* what;
    std::function<void(TForm1&)> apply;
    Names told;  // "<change> <child id>"
  };
  const Step steps[] = {
      {"installed look", [](TForm1& f) { f.ShowInstalledLook(); }, {"shown 2", "hidden 1", "focus 2"}},
      {"the same look again", [](TForm1& f) { f.ShowInstalledLook(); }, {}},
      {"Tab", [](TForm1& f) { f.KeyDown(Key::Tab); }, {"focus 3"}},
      {"a new info text", [](TForm1& f) { f.SetInfoText("datos\\a.txt"); }, {"text 7"}},
      {"the same info text", [](TForm1& f) { f.SetInfoText("datos\\a.txt"); }, {}},
      {"a stage text", [](TForm1& f) { f.SetStageText("Instalando el juego..."); }, {"text 8"}},
      {"progress within one percent", [](TForm1& f) { f.ProgressBar1.SetProgress(0); }, {}},
      {"a new percentage", [](TForm1& f) { f.ProgressBar1.SetProgress(42); }, {"value 4"}},
      {"a lower maximum", [](TForm1& f) { f.ProgressBar1.SetMaxValue(84); }, {"value 4"}},
  };
  form.SetWindowFocused(true);
  for (const Step& s : steps) {
    host.changes.clear();
    s.apply(form);
    Names told;
    for (const auto& [index, change] : host.changes) {
      static const char* const kChanges[] = {"shown", "hidden", "text", "value", "focus"};
      told.push_back(std::string(kChanges[static_cast<int>(change)]) + " " +
                     std::to_string(AccessibleChildId(form, index)));
    }
    EXPECT_EQ(told, s.told) << s.what;
  }
}

}  // namespace
}  // namespace qf
