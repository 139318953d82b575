/*
 * Drives CreateShortcut over FakeShellLinks, which records each object made and each call on it,
 * and can fail creation, QueryPersistFile or Save with a chosen HRESULT. A target containing
 * "://", in any case, gets an internet shortcut that is told only its URL. Any other target gets a
 * shell link given its path, the working folder and the description. In both kinds, the file
 * interface is queried and Save comes last. Any failing step gives false, and every interface must
 * still be released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeFileSystem.h"
#include "fakes/FakeShellLinks.h"
#include "setup/routines/Routines.h"

namespace qf {
namespace {

using Kind = FakeShellLinks::Kind;
using Texts = std::vector<std::string>;

constexpr const char* kMenu = "C:\\users\\ana\\Start Menu\\Programs\\Quillfen";
const std::string kGameLink = std::string(kMenu) + "\\Quillfen.lnk";
const std::string kSiteLink = std::string(kMenu) + "\\Tarnwick en la web.lnk";
// The internet shortcut is saved under this .url name, although it was handed the .lnk name
// kSiteLink.
const std::string kSiteUrlFile = std::string(kMenu) + "\\Tarnwick en la web.url";

TEST(CreateShortcut, TellsTheObjectEverythingInOrderAndGivesFalseWhenTheLinkIsNotWritten) {
  // A value of 0 in create, queryPersistFile or save means success; any other value is the HRESULT
  // returned by that step.
  struct Case {
    const char* name;
    std::string target;
    long create = 0;
    long queryPersistFile = 0;
    long save = 0;
    bool result;
    std::vector<Kind> kinds;  // objects made
    Texts calls;              // on the one object made
  };
  // The working folder is passed as an argument and not derived from the target. That is why the
  // last row, targeting C:\http, still sets C:\Juegos\Quillfen.
  const Case cases[] = {
      {"file target",
       "C:\\Juegos\\Quillfen\\quillfen.exe",
       0,
       0,
       0,
       true,
       {Kind::kShellLink},
       {"SetPath C:\\Juegos\\Quillfen\\quillfen.exe", "SetWorkingDirectory C:\\Juegos\\Quillfen",
        "SetDescription Juega a Quillfen", "QueryPersistFile", "Save " + kGameLink}},
      {"link object not made",
       "C:\\Juegos\\Quillfen\\quillfen.exe",
       kHresultClassNotRegistered,
       0,
       0,
       false,
       {},
       {}},
      {"no file interface",
       "C:\\Juegos\\Quillfen\\quillfen.exe",
       0,
       kHresultNoInterface,
       0,
       false,
       {Kind::kShellLink},
       {"SetPath C:\\Juegos\\Quillfen\\quillfen.exe", "SetWorkingDirectory C:\\Juegos\\Quillfen",
        "SetDescription Juega a Quillfen", "QueryPersistFile -> failed"}},
      {"save fails",
       "C:\\Juegos\\Quillfen\\quillfen.exe",
       0,
       0,
       kHresultPathNotFound,
       false,
       {Kind::kShellLink},
       {"SetPath C:\\Juegos\\Quillfen\\quillfen.exe", "SetWorkingDirectory C:\\Juegos\\Quillfen",
        "SetDescription Juega a Quillfen", "QueryPersistFile", "Save " + kGameLink + " -> failed"}},
      {"http address",
       "http://www.tarnwick.example/",
       0,
       0,
       0,
       true,
       {Kind::kInternetShortcut},
       {"SetUrl http://www.tarnwick.example/", "QueryPersistFile", "Save " + kSiteUrlFile}},
      {"https address",
       "https://www.tarnwick.example/",
       0,
       0,
       0,
       true,
       {Kind::kInternetShortcut},
       {"SetUrl https://www.tarnwick.example/", "QueryPersistFile", "Save " + kSiteUrlFile}},
      {"address in capitals",
       "HTTP://WWW.TARNWICK.EXAMPLE/",
       0,
       0,
       0,
       true,
       {Kind::kInternetShortcut},
       {"SetUrl HTTP://WWW.TARNWICK.EXAMPLE/", "QueryPersistFile", "Save " + kSiteUrlFile}},
      {"web shortcut not made",
       "http://www.tarnwick.example/",
       kHresultClassNotRegistered,
       0,
       0,
       false,
       {},
       {}},
      {"web shortcut without file interface",
       "http://www.tarnwick.example/",
       0,
       kHresultNoInterface,
       0,
       false,
       {Kind::kInternetShortcut},
       {"SetUrl http://www.tarnwick.example/", "QueryPersistFile -> failed"}},
      {"web shortcut save fails",
       "http://www.tarnwick.example/",
       0,
       0,
       kHresultAccessDenied,
       false,
       {Kind::kInternetShortcut},
       {"SetUrl http://www.tarnwick.example/", "QueryPersistFile", "Save " + kSiteUrlFile + " -> failed"}},
      {"a file named like a scheme is a file",
       "C:\\http\\quillfen.exe",
       0,
       0,
       0,
       true,
       {Kind::kShellLink},
       {"SetPath C:\\http\\quillfen.exe", "SetWorkingDirectory C:\\Juegos\\Quillfen",
        "SetDescription Juega a Quillfen", "QueryPersistFile", "Save " + kGameLink}},
  };
  for (const auto& c : cases) {
    FakeShellLinks links;
    // One value sets both creation results, so a row fails whichever kind of object it asks for.
    links.createShellLinkResult = links.createInternetShortcutResult = c.create;
    links.queryPersistFileResult = c.queryPersistFile;
    links.saveResult = c.save;
    // The test makes the same "://" choice only to pick the name it passes; the kinds list checks
    // what CreateShortcut actually chose.
    const bool web = c.target.find("://") != std::string::npos;

    EXPECT_EQ(CreateShortcut(links, "C:\\Juegos\\Quillfen", c.target, web ? kSiteLink : kGameLink,
                             "Juega a Quillfen"),
              c.result)
        << c.name;

    std::vector<Kind> kinds;
    for (const auto& object : links.objects) kinds.push_back(object->kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    // Each row makes at most one object, so only the first object's calls are compared.
    if (!links.objects.empty()) EXPECT_EQ(links.objects[0]->calls, c.calls) << c.name;
    // Every interface must be released, including those taken before the step that failed.
    EXPECT_EQ(links.LiveObjects(), 0) << c.name << ": an interface was not released";
  }
}

// Once links.files is set, Save writes into the FakeFileSystem. A missing menu folder makes both
// kinds fail, and the folder is not created for them.
TEST(CreateShortcut, LinkIntoAMissingFolderGivesFalseAndWritesNothing) {
  FakeFileSystem files;
  FakeShellLinks links;
  links.files = &files;
  files.AddFolder("C:\\users\\ana\\Start Menu\\Programs");

  EXPECT_FALSE(CreateShortcut(links, "C:\\Juegos\\Quillfen", "C:\\Juegos\\Quillfen\\quillfen.exe", kGameLink,
                              "Juega a Quillfen"));
  // The internet shortcut takes an empty working folder, since it never sets one.
  EXPECT_FALSE(CreateShortcut(links, "", "http://www.tarnwick.example/", kSiteLink, "Tarnwick"));
  EXPECT_TRUE(links.saved.empty());
  EXPECT_FALSE(files.Exists(kMenu));

  files.AddFolder(kMenu);
  EXPECT_TRUE(CreateShortcut(links, "", "http://www.tarnwick.example/", kSiteLink, "Tarnwick"));
  // The .url file holds an [InternetShortcut] section with a URL line, ending each line in CRLF,
  // and nothing is written under the .lnk name.
  EXPECT_EQ(files.Content(kSiteUrlFile), "[InternetShortcut]\r\nURL=http://www.tarnwick.example/\r\n");
  EXPECT_FALSE(files.Exists(kSiteLink));
  EXPECT_EQ(links.LiveObjects(), 0);
}

}  // namespace
}  // namespace qf
