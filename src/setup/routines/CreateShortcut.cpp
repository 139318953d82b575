#include "platform/PathText.h"
#include "setup/routines/Routines.h"

namespace qf {

namespace {

bool IsWebAddress(const std::string& target) {
  return StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://");
}

// "Sitio.lnk" -> "Sitio.url"; a name without ".lnk" keeps all of itself.
std::string UrlFileFor(const std::string& linkFile) {
  const std::string kLnk = ".lnk";
  if (EndsWithNoCase(linkFile, kLnk)) return linkFile.substr(0, linkFile.size() - kLnk.size()) + ".url";
  return linkFile + ".url";
}

// A shell link given a web address stores it as a relative file path, which opens nothing;
// an Internet Shortcut is what the shell opens in the browser.
bool CreateWebShortcut(ShellLinks& links, const std::string& url, const std::string& linkFile) {
  std::unique_ptr<InternetShortcutObject> shortcut;
  if (!Succeeded(links.CreateInternetShortcut(shortcut))) return false;
  shortcut->SetUrl(url);
  if (!Succeeded(shortcut->QueryPersistFile())) return false;
  return Succeeded(shortcut->Save(UrlFileFor(linkFile)));
}

}  // namespace

bool CreateShortcut(ShellLinks& links, const std::string& workingFolder, const std::string& target,
                    const std::string& linkFile, const std::string& description) {
  if (IsWebAddress(target)) return CreateWebShortcut(links, target, linkFile);

  std::unique_ptr<ShellLinkObject> link;
  if (!Succeeded(links.CreateShellLink(link))) return false;
  // Each setter's own result tells nothing that Save would not.
  link->SetPath(target);
  link->SetWorkingDirectory(workingFolder);
  link->SetDescription(description);
  if (!Succeeded(link->QueryPersistFile())) return false;
  return Succeeded(link->Save(linkFile));
}

}  // namespace qf
