// CreateShortcut over the COM adapter, against Wine's real shell; each link is read back from the
// saved file by the shell's own loader, not by the code under test.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>:
#include <objbase.h>
#include <shlobj.h>

#include <sstream>
#include <string>

#include "setup/routines/Routines.h"
#include "win32/ComPtr.h"
#include "win32/shell/ComShellLinks.h"
#include "wine/ScratchFolder.h"

namespace qf {
namespace {

using winetest::RawExists;
using winetest::RawReadFile;
using winetest::RawWriteFile;
using winetest::ScratchFolder;

struct LoadedLink {
  HRESULT loaded = E_FAIL;
  std::string path, workingDirectory, description;
};

LoadedLink LoadLink(const std::string& file) {
  LoadedLink link;
  ComPtr<IShellLinkW> shellLink;
  ComPtr<IPersistFile> persistFile;
  link.loaded =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.PutVoid());
  if (FAILED(link.loaded)) return link;
  link.loaded = shellLink->QueryInterface(IID_IPersistFile, persistFile.PutVoid());
  if (FAILED(link.loaded)) return link;
  link.loaded = persistFile->Load(Widen(file).c_str(), STGM_READ);
  if (FAILED(link.loaded)) return link;
  wchar_t text[INFOTIPSIZE + 1] = {};
  shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  link.path = Narrow(text);
  text[0] = L'\0';
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  link.workingDirectory = Narrow(text);
  text[0] = L'\0';
  shellLink->GetDescription(text, INFOTIPSIZE);
  link.description = Narrow(text);
  return link;
}

// The value of the first "URL=" line of an Internet Shortcut file.
std::string UrlLine(const std::string& content) {
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("URL=", 0) == 0) return line.substr(4);
  }
  return "<no URL line>";
}

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }

  ScratchFolder scratch{"links"};
  ComShellLinks links;
};

TEST_F(ShortcutsTest, LinkReadsBackWithItsTargetWorkingFolderAndDescription) {
  const std::string game = scratch.Path("Quillfen");
  ASSERT_TRUE(CreateDirectoryW(Widen(game).c_str(), nullptr));
  ASSERT_TRUE(RawWriteFile(game + "\\quillfen.exe", "MZ"));
  const std::string description = "Juega a Quillfen, versión española";

  ASSERT_TRUE(
      CreateShortcut(links, game, game + "\\quillfen.exe", scratch.Path("Quillfen.lnk"), description));

  const LoadedLink link = LoadLink(scratch.Path("Quillfen.lnk"));
  ASSERT_TRUE(SUCCEEDED(link.loaded)) << std::hex << link.loaded;
  EXPECT_EQ(link.path, game + "\\quillfen.exe");
  EXPECT_EQ(link.workingDirectory, game);
  EXPECT_EQ(link.description, description);
}

TEST_F(ShortcutsTest, WebAddressGivesAnInternetShortcutBesideWhereTheLinkWouldBe) {
  for (const char* url : {"http://www.tarnwick.example/", "https://juegos.tarnwick.example/"}) {
    ASSERT_TRUE(CreateShortcut(links, "", url, scratch.Path("Tarnwick en la web.lnk"), "Tarnwick")) << url;

    EXPECT_EQ(UrlLine(RawReadFile(scratch.Path("Tarnwick en la web.url"))), url);
    EXPECT_FALSE(RawExists(scratch.Path("Tarnwick en la web.lnk"))) << url;
  }
}

TEST_F(ShortcutsTest, LinkIntoAMissingFolderGivesFalse) {
  EXPECT_FALSE(CreateShortcut(links, scratch.Path(), scratch.Path("x.exe"),
                              scratch.Path("no-existe\\Quillfen.lnk"), "Quillfen"));
  EXPECT_FALSE(CreateShortcut(links, "", "http://www.tarnwick.example/",
                              scratch.Path("no-existe\\Tarnwick.lnk"), "Tarnwick"));
  EXPECT_FALSE(RawExists(scratch.Path("no-existe")));
}

}  // namespace
}  // namespace qf
