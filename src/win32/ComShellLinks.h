#pragma once
// The shell-links port on COM: CLSID_ShellLink through IShellLinkW, CLSID_InternetShortcut through
// IUniformResourceLocatorW, each saved through IPersistFile. Texts go over as UTF-16.
// COM must be initialised on the calling thread.

#include "platform/ShellLinks.h"

namespace qf {

class ComShellLinks : public ShellLinks {
 public:
  long CreateShellLink(std::unique_ptr<ShellLinkObject>& object) override;
  long CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) override;
};

}  // namespace qf
