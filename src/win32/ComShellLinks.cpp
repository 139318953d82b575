#include "win32/ComShellLinks.h"

#include <windows.h>
// After <windows.h>: the COM declarations that lean builds leave out.
#include <objbase.h>
#include <shlobj.h>
// Last: it needs all of the above.
#include <intshcut.h>

#include <cstdio>

#include "win32/ComPtr.h"
#include "win32/Elevation.h"
#include "win32/Utf.h"
#include "win32/Win32FileSystem.h"

namespace qf {

namespace {

// The shell writes the link through whatever is at the name it is given, a link to another file
// included. So it is given a new name no one can guess, beside the link's, and the file it made
// there, once seen to be a plain file, is renamed to the link's name: whatever was at that name
// is replaced as a name, never written through.
HRESULT SaveWithoutFollowing(IPersistFile& persistFile, const std::string& linkFile) {
  bool random = false;
  const std::uint64_t bits = RandomBits64(random);
  if (!random) return E_FAIL;
  const auto slash = linkFile.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : linkFile.substr(0, slash + 1);
  char name[40];
  std::snprintf(name, sizeof name, "~qf%016llx.tmp", static_cast<unsigned long long>(bits));
  const std::string fresh = folder + name;
  Win32FileSystem files;
  if (files.Attributes(fresh) != kInvalidAttributes) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  const HRESULT saved = persistFile.Save(Widen(fresh).c_str(), TRUE);
  if (FAILED(saved)) return saved;
  if (!files.ReplaceByRename(fresh, linkFile)) {
    const HRESULT refused = HRESULT_FROM_WIN32(GetLastError());
    if (files.IsPlain(fresh)) files.RemoveFile(fresh);
    return FAILED(refused) ? refused : E_ACCESSDENIED;
  }
  return saved;
}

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
    return SaveWithoutFollowing(*persistFile_.Get(), linkFile);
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
