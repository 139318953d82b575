// Every box the user sees is in the log with its text; a failure's box turns the taskbar button
// to its error state while it is up.
#include "setup/start/ReportingUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "fakes/FakeLog.h"
#include "fakes/FakeTaskbarProgress.h"
#include "fakes/FakeUi.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;

struct Reporting {
  FakeUi inner;
  FakeLog log;
  FakeTaskbarProgress taskbar;
  ReportingUi ui{inner, log, taskbar};
};

TEST(ReportingUi, LogsEachBoxWithItsTextBeforeItShows) {
  Reporting r;
  Names logAtShow;
  r.inner.onShowMessage = [&](const std::string&) { logAtShow = r.log.events; };
  r.ui.ShowMessage("No puedo borrar el fichero nivel1.txt");
  EXPECT_EQ(logAtShow, (Names{"Mensaje: No puedo borrar el fichero nivel1.txt"}));
  r.ui.ShowErrorReport("Failed to set data for 'Installed'.");
  r.ui.ShowMessage("El juego ha sido desinstalado", MessageKind::kSuccess);
  EXPECT_EQ(r.log.events, (Names{"Mensaje: No puedo borrar el fichero nivel1.txt",
                                 "Informe de error: Failed to set data for 'Installed'.",
                                 "Mensaje: El juego ha sido desinstalado"}));
  EXPECT_EQ(r.inner.events,
            (Names{"message: No puedo borrar el fichero nivel1.txt",
                   "error: Failed to set data for 'Installed'.", "message: El juego ha sido desinstalado"}));
  EXPECT_EQ(r.inner.messageKinds, (std::vector<MessageKind>{MessageKind::kFailure, MessageKind::kSuccess}))
      << "each box keeps its kind";
}

TEST(ReportingUi, TheTaskbarShowsTheErrorStateWhileAFailureIsTold) {
  struct Case {
    const char* name;
    std::function<void(Ui&)> show;
    Names taskbar;
  };
  const Case cases[] = {
      {"a failure message",
       [](Ui& ui) { ui.ShowMessage("Error Msg: Error de CRC en la entrada: a.txt"); },
       {"error on", "shown", "error off"}},
      {"the default error report",
       [](Ui& ui) { ui.ShowErrorReport("Failed to set data for 'Path'."); },
       {"error on", "shown", "error off"}},
      {"the uninstall's success",
       [](Ui& ui) { ui.ShowMessage("El juego ha sido desinstalado", MessageKind::kSuccess); },
       {"shown"}},
      // The kind decides, not the text.
      {"a success's text told as a failure",
       [](Ui& ui) { ui.ShowMessage("El juego ha sido desinstalado", MessageKind::kFailure); },
       {"error on", "shown", "error off"}},
  };
  for (const Case& c : cases) {
    Reporting r;
    r.inner.onShowMessage =
        r.inner.onShowErrorReport = [&](const std::string&) { r.taskbar.events.push_back("shown"); };
    c.show(r.ui);
    EXPECT_EQ(r.taskbar.events, c.taskbar) << c.name;
  }
}

TEST(ReportingUi, TheErrorStateEndsAlsoWhenAnErrorIsRaisedWhileTheBoxIsUp) {
  Reporting r;
  r.inner.onShowMessage = [](const std::string&) { throw std::runtime_error("raised meanwhile"); };
  EXPECT_THROW(r.ui.ShowMessage("No se ha podido crear el acceso directo a la Ayuda"), std::runtime_error);
  EXPECT_EQ(r.taskbar.events, (Names{"error on", "error off"}));
}

TEST(ReportingUi, PassesTheRestThrough) {
  Reporting r;
  r.ui.ProcessMessages();
  r.ui.Sleep(50);
  EXPECT_EQ(r.inner.events, (Names{"process", "sleep 50"}));
  EXPECT_TRUE(r.log.events.empty());
  EXPECT_TRUE(r.taskbar.events.empty());
}

}  // namespace
}  // namespace qf
