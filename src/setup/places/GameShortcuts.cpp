#include "setup/places/GameShortcuts.h"

#include "setup/texts/Settings.h"
#include "setup/texts/Texts.h"

namespace qf {

std::vector<Shortcut> GameShortcuts(const std::string& installFolder, const std::string& menuFolder,
                                    const std::string& desktopFolder) {
  const std::string game = installFolder + "\\quillfen.exe";
  const auto site = [&menuFolder](const char* host, const char* url) {
    return Shortcut{ShortcutPlace::kMenu,           menuFolder + "\\visitar " + host + ".lnk",     url, "",
                    std::string("Visitar ") + host, texts::kShortcutSiteFailed + std::string(host)};
  };
  return {
      {ShortcutPlace::kMenu, menuFolder + "\\Jugar.lnk", game, installFolder, "Jugar Quillfen",
       texts::kShortcutGameFailed},
      {ShortcutPlace::kDesktop, desktopFolder + "\\Quillfen.lnk", game, installFolder, "Jugar Quillfen",
       texts::kShortcutDesktopFailed},
      {ShortcutPlace::kMenu, menuFolder + "\\Ayuda.lnk", installFolder + "\\leeme.htm", installFolder,
       "Ayuda del juego", texts::kShortcutHelpFailed},
      site(kMakerSiteHost, kMakerSiteUrl),
      site(kSecondSiteHost, kSecondSiteUrl),
  };
}

}  // namespace qf
