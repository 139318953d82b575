// What an install tells besides its window: the log's lines with the folders it used and the
// extraction's totals, and the taskbar button following the gauge.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/ReadyToInstall.h"
#include "setup/texts/Texts.h"

namespace qf {
namespace {

using Names = std::vector<std::string>;

TEST(InstallReport, TheLogFollowsEachStepWithItsFolders) {
  ReadyToInstall s;
  // The temporary folder exists in the fake file system and is given with its trailing backslash.
  s.files.AddFolder("C:\\Temp");
  s.files.SetTempFolder("C:\\Temp\\");
  s.Install();
  ASSERT_TRUE(s.ui.errorReports.empty());
  // The temporary folder's name is new each run: only its place is known.
  // Nor are those of the staging folder and the earlier installation moved aside.
  for (auto& event : s.log.events) {
    // After each prefix whose tail changes per run, everything up to the next double quote becomes
    // "…", so "C:\Temp\Quillfen-<name>" reads "C:\Temp\Quillfen-…".
    for (const char* named : {"C:\\Temp\\Quillfen-", "~Quillfen-new-", "~Quillfen-old-"}) {
      // The prefix keeps its place after the replacement, so searching on from one past it
      // replaces each occurrence once.
      for (auto at = event.find(named); at != std::string::npos; at = event.find(named, at + 1)) {
        const auto end = event.find('"', at);
        event = event.substr(0, at) + named + "…" + event.substr(end);
      }
    }
  }
  // Start and source, system folders, the missing record, the staging folder, extraction and its
  // totals, the move into place, shortcuts, registry, installer copy with its Apps entry, and the
  // end, in this order.
  const Names expected = {
      "Instalación: comienza, desde \"C:\\dist\"",
      "Instalación: carpetas del sistema: archivos de programa \"C:\\Juegos\", programas \"C:\\menu\", "
      "escritorio \"C:\\escritorio\"",
      "Instalación: este instalador no lleva registro de su archivo; se instala \"C:\\dist\\quillfen.zip\" "
      "sin "
      "comprobarlo",
      "Instalación: se sustituye la carpeta \"C:\\Juegos\\Tarnwick\\Quillfen\" entera: el juego se extrae en "
      "\"C:\\Juegos\\Tarnwick\\~Quillfen-new-…\" (temporal \"C:\\Temp\\Quillfen-…\")",
      "Instalación: extracción de \"C:\\dist\\quillfen.zip\" en \"C:\\Juegos\\Tarnwick\\~Quillfen-new-…\"",
      "Instalación: extracción completa: 2 archivos, 7049 de 7049 bytes, 25 ms",
      "Instalación: el juego nuevo ocupa \"C:\\Juegos\\Tarnwick\\Quillfen\"",
      "Instalación: accesos directos en \"C:\\menu\\Tarnwick\\Quillfen\" y \"C:\\escritorio\"",
      "Instalación: registro escrito en \"\\SOFTWARE\\Tarnwick\\Quillfen\"",
      "Instalación: copia del instalador en \"C:\\Juegos\\Tarnwick\\Quillfen\\quillfen-setup.exe\", entrada "
      "de "
      "Aplicaciones en \"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillfen\"",
      "Instalación: terminada",
  };
  EXPECT_EQ(s.log.events, expected);
}

TEST(InstallReport, TheUninstallLogsEachStepToo) {
  ReadyToInstall s;
  s.Install();
  // Only the uninstall's lines are compared.
  s.log.events.clear();
  s.form.Click(s.form.imgDesinstalar1);
  const Names expected = {
      "Desinstalación: comienza",
      "Desinstalación: se borran \"C:\\Juegos\\Tarnwick\\Quillfen\" y \"C:\\menu\\Tarnwick\\Quillfen\"",
      "Desinstalación: clave del juego borrada, entrada de Aplicaciones borrada",
      "Desinstalación: acceso directo del escritorio \"C:\\escritorio\\Quillfen.lnk\"",
      "Desinstalación: terminada",
      "Mensaje: El juego ha sido desinstalado",
  };
  EXPECT_EQ(s.log.events, expected);
}

TEST(InstallReport, AFailedInstallLogsWhatTheUserWasToldAndThatItDidNotFinish) {
  ReadyToInstall s;
  s.files.RemoveFile(ReadyToInstall::kArchive);
  s.Install();
  // Index of the first line equal to event, or the number of lines when there is none.
  const auto at = [&](const std::string& event) {
    return std::find(s.log.events.begin(), s.log.events.end(), event) - s.log.events.begin();
  };
  const auto told = at("Mensaje: Error - archivo zip no especificado!");
  // A missing archive is found before anything is replaced: nothing is extracted or removed.
  const auto unfinished =
      at("Instalación: no empezada; \"C:\\Juegos\\Tarnwick\\Quillfen\" y el registro quedan como estaban");
  const auto size = static_cast<std::ptrdiff_t>(s.log.events.size());
  // The closing line must be present; a missing message gives the line count, so the check after
  // this one catches it as well.
  ASSERT_LT(unfinished, size) << ::testing::PrintToString(s.log.events);
  EXPECT_LT(told, unfinished) << ::testing::PrintToString(s.log.events);
  EXPECT_FALSE(s.log.Mentions("extracción"));
  EXPECT_FALSE(s.log.Mentions("terminada\""));
  EXPECT_FALSE(s.log.Mentions("Instalación: terminada"));
}

TEST(InstallReport, TheTaskbarButtonFollowsTheGaugeAndIsClearedAtTheEnd) {
  ReadyToInstall s;
  s.Install();
  const Names& events = s.taskbar.events;
  ASSERT_GE(events.size(), 3u) << ::testing::PrintToString(events);
  EXPECT_EQ(events.front(), "progress 1/10001");  // the gauge's scale, as it is reset
  EXPECT_EQ(events.back(), "clear");
  // The first event showing the gauge full.
  const auto full = std::find(events.begin(), events.end(), "progress 10001/10001");
  ASSERT_NE(full, events.end()) << ::testing::PrintToString(events);
  EXPECT_TRUE(std::all_of(full + 1, events.end(), [](const std::string& e) { return e == "clear"; }))
      << ::testing::PrintToString(events);
  long last = 0;
  for (auto it = events.begin(); it != full + 1; ++it) {
    ASSERT_EQ(it->rfind("progress ", 0), 0u) << *it;
    // "progress 5000/10001" leaves "5000/10001" after the 9-character prefix, and std::stol stops
    // at the slash, giving 5000.
    const long done = std::stol(it->substr(9));
    EXPECT_GE(done, last) << "the button goes forward only";
    last = done;
  }
}

TEST(InstallReport, AFailureToldDuringTheExtractionShowsTheErrorStateOverTheProgress) {
  ReadyToInstall s;
  std::string damaged = *s.files.Content(ReadyToInstall::kArchive);
  // Flips one bit in the first "llll" found in the archive's bytes.
  damaged[damaged.find("llll")] ^= 0x01;  // a stored entry whose data no longer match its CRC
  s.files.AddFile(ReadyToInstall::kArchive, damaged);
  s.Install();
  ASSERT_FALSE(s.ui.messages.empty());
  const Names& events = s.taskbar.events;
  const auto on = std::find(events.begin(), events.end(), "error on");
  ASSERT_NE(on, events.end()) << ::testing::PrintToString(events);
  // The error state cannot be the first event: a progress event must come before it.
  EXPECT_NE(on, events.begin());
  EXPECT_EQ((on - 1)->rfind("progress ", 0), 0u) << "over the progress shown";
  EXPECT_EQ(*(on + 1), "error off");
  EXPECT_EQ(events.back(), "clear");
}

TEST(InstallReport, TheUninstallsSuccessIsToldWithoutTheErrorState) {
  ReadyToInstall s;
  s.Install();
  // The message is only built when the assertion fails, so front() is read only when messages
  // holds something.
  ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();
  // Only the uninstall's taskbar events are counted.
  s.taskbar.events.clear();
  s.form.Click(s.form.imgDesinstalar1);
  // Exactly one message, the uninstall text, shown as a success.
  EXPECT_EQ(s.ui.messages, Names{texts::kUninstalled});
  EXPECT_EQ(s.ui.messageKinds, std::vector<MessageKind>{MessageKind::kSuccess});
  EXPECT_EQ(std::count(s.taskbar.events.begin(), s.taskbar.events.end(), "error on"), 0)
      << ::testing::PrintToString(s.taskbar.events);
}

}  // namespace
}  // namespace qf
