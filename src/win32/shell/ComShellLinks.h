#pragma once
// The shell-links port on COM: CLSID_ShellLink through IShellLinkW, CLSID_InternetShortcut through
// IUniformResourceLocatorW, each saved through IPersistFile. Texts go over as UTF-16. A link is
// saved under a new random name beside its own and renamed to it (the file-system port's rule for
// folders other programs may write): a link or file another program put at the name is replaced,
// never written through.
// COM must be initialised on the calling thread.

#include "platform/ShellLinks.h"

namespace qf {

class ComShellLinks : public ShellLinks {
 public:
  long CreateShellLink(std::unique_ptr<ShellLinkObject>& object) override;
  long CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) override;
};

}  // namespace qf
