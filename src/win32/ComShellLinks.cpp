#include "win32/ComShellLinks.h"

#include <windows.h>
// After <windows.h>: the COM declarations that lean builds leave out.
#include <objbase.h>
#include <shlobj.h>
// Last: it needs all of the above.
#include <intshcut.h>

#include "win32/ComPtr.h"
#include "win32/Utf.h"

namespace qf {

namespace {

// The IPersistFile half that both kinds of object share. Members go in reverse order, so the
// file interface is released before the object's own; both are released whatever happened.
template <class Port, class Interface>
class ComLink : public Port {
 public:
  explicit ComLink(ComPtr<Interface> object) : object_(std::move(object)) {}

  long QueryPersistFile() override {
    return object_->QueryInterface(IID_IPersistFile, persistFile_.PutVoid());
  }
  long Save(const std::string& linkFile) override {
    if (!persistFile_) return E_POINTER;
    return persistFile_->Save(Widen(linkFile).c_str(), TRUE);
  }

 protected:
  ComPtr<Interface> object_;
  ComPtr<IPersistFile> persistFile_;
};

class ComShellLinkObject : public ComLink<ShellLinkObject, IShellLinkW> {
 public:
  using ComLink::ComLink;
  long SetPath(const std::string& target) override { return object_->SetPath(Widen(target).c_str()); }
  long SetWorkingDirectory(const std::string& folder) override {
    return object_->SetWorkingDirectory(Widen(folder).c_str());
  }
  long SetDescription(const std::string& description) override {
    return object_->SetDescription(Widen(description).c_str());
  }
};

class ComInternetShortcutObject : public ComLink<InternetShortcutObject, IUniformResourceLocatorW> {
 public:
  using ComLink::ComLink;
  long SetUrl(const std::string& url) override { return object_->SetURL(Widen(url).c_str(), 0); }
};

}  // namespace

long ComShellLinks::CreateShellLink(std::unique_ptr<ShellLinkObject>& object) {
  ComPtr<IShellLinkW> link;
  const HRESULT result =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
  if (FAILED(result)) return result;
  object = std::make_unique<ComShellLinkObject>(std::move(link));
  return result;
}

long ComShellLinks::CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) {
  ComPtr<IUniformResourceLocatorW> shortcut;
  const HRESULT result = CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IUniformResourceLocatorW, shortcut.PutVoid());
  if (FAILED(result)) return result;
  object = std::make_unique<ComInternetShortcutObject>(std::move(shortcut));
  return result;
}

}  // namespace qf
