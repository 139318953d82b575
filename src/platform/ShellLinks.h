#pragma once
// The shell's link objects, through COM. Each object releases every interface it holds
// when destroyed. Results are HRESULTs: a call succeeded when bit 31 is clear.

#include <memory>
#include <string>

namespace qf {

inline bool Succeeded(long hresult) { return hresult >= 0; }

// An object that can be saved to a file through IPersistFile.
class PersistableLink {
 public:
  virtual ~PersistableLink() = default;
  // Asks the object for IPersistFile; Save needs it.
  [[nodiscard]] virtual long QueryPersistFile() = 0;
  // IPersistFile::Save(path, remember = TRUE).
  virtual long Save(const std::string& linkFile) = 0;
};

// CLSID_ShellLink, IShellLink.
class ShellLinkObject : public PersistableLink {
 public:
  virtual long SetPath(const std::string& target) = 0;
  virtual long SetWorkingDirectory(const std::string& folder) = 0;
  virtual long SetDescription(const std::string& description) = 0;
};

// CLSID_InternetShortcut, IUniformResourceLocator.
class InternetShortcutObject : public PersistableLink {
 public:
  virtual long SetUrl(const std::string& url) = 0;
};

class ShellLinks {
 public:
  virtual ~ShellLinks() = default;
  // CoCreateInstance; `object` is set only on success.
  [[nodiscard]] virtual long CreateShellLink(std::unique_ptr<ShellLinkObject>& object) = 0;
  [[nodiscard]] virtual long CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) = 0;
};

}  // namespace qf
