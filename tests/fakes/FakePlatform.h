#pragma once
// Every port of the program backed by a fake, and the installer's window over them.

#include "fakes/FakeClock.h"
#include "fakes/FakeEnvironment.h"
#include "fakes/FakeFileSystem.h"
#include "fakes/FakeFormHost.h"
#include "fakes/FakeHashApi.h"
#include "fakes/FakeLog.h"
#include "fakes/FakeRandom.h"
#include "fakes/FakeRegistry.h"
#include "fakes/FakeShellLinks.h"
#include "fakes/FakeTaskbarProgress.h"
#include "fakes/FakeUi.h"
#include "fakes/FakeWorkBeside.h"
#include "platform/Platform.h"
#include "setup/form/TForm1.h"

namespace qf {

struct FakePlatform {
  // The machine's own values, as Windows gives them (Win32SystemEnvironment.h): the program-files
  // folders, the Windows folder and the user's profile folder as the machine records it.
  FakePlatform() {
    machineEnvironment.Set("ProgramFiles", "C:\\Program Files");
    machineEnvironment.Set("ProgramFiles(x86)", "C:\\Program Files (x86)");
    machineEnvironment.Set("SystemRoot", "C:\\Windows");
    machineEnvironment.Set("USERPROFILE", FakeFileSystem::kUserProfile);
  }

  FakeRegistry registry;
  FakeFileSystem files;
  FakeEnvironment environment;
  FakeEnvironment machineEnvironment;
  FakeShellLinks links;
  FakeUi ui;
  FakeClock clock;
  FakeTaskbarProgress taskbar;
  FakeLog log;
  FakeHashApi hashes;
  FakeRandom random;
  FakeWorkBeside beside;
  testing::FakeFormHost host;
  Platform platform{registry, files,   environment, machineEnvironment,
                    links,    ui,      clock,       taskbar,
                    log,      hashes,  random,      "C:\\dist\\quillfen-setup.exe",
                    {},       nullptr, &beside};
};

// Reads the state of one element: "name visible|hidden enabled|disabled left,top WxH".
inline std::string Describe(const TControl& c) {
  return c.Name() + (c.Visible() ? " visible" : " hidden") + (c.Enabled() ? " enabled " : " disabled ") +
         std::to_string(c.Left()) + "," + std::to_string(c.Top()) + " " + std::to_string(c.Width()) + "x" +
         std::to_string(c.Height());
}

// The names of the visible elements, bottom first.
inline std::vector<std::string> VisibleElements(const TForm& form) {
  std::vector<std::string> names;
  for (const TControl* c : form.Controls())
    if (c->Visible()) names.push_back(c->Name());
  return names;
}

}  // namespace qf
