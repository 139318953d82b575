#include "win32/shell/ComShellLinks.h"

#include <windows.h>
// After <windows.h>: the COM declarations that lean builds leave out.
#include <objbase.h>
#include <shlobj.h>
// Last: it needs all of the above.
#include <intshcut.h>

#include "platform/NewName.h"
#include "win32/ComPtr.h"
#include "win32/Utf.h"
#include "win32/files/Win32FileSystem.h"
#include "win32/shell/MachineComClass.h"
#include "win32/stores/Win32Random.h"

namespace qf {

namespace {

// The shell writes the link through whatever is at the name it is given, a link to another file
// included. So it is given a new name no one can guess, beside the link's, and the file it made
// there, once seen to be a plain file, is renamed to the link's name: whatever was at that name
// is replaced as a name, never written through.
HRESULT SaveWithoutFollowing(IPersistFile& persistFile, const std::string& linkFile) {
  const auto slash = linkFile.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : linkFile.substr(0, slash + 1);
  Win32Random random;
  Win32FileSystem files;
  HRESULT saved = E_FAIL;  // no random bits: no name, and nothing saved
  const std::string fresh = NewName(
      kNewNameTries,
      [&](int) {
        const std::string bits = RandomHex(random, 16, false);
        return bits.empty() ? std::string() : folder + "~qf" + bits + ".tmp";
      },
      [&](const std::string& name) {
        if (files.Attributes(name) != kInvalidAttributes) {
          saved = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
          return NameTry::kTaken;
        }
        saved = persistFile.Save(Widen(name).c_str(), TRUE);
        return FAILED(saved) ? NameTry::kStop : NameTry::kMade;
      });
  if (fresh.empty()) return FAILED(saved) ? saved : E_FAIL;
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
  const HRESULT result = CreateFromMachineRegistration(CLSID_ShellLink, IID_IShellLinkW, link.PutVoid());
  if (FAILED(result)) return result;
  object = std::make_unique<ComShellLinkObject>(std::move(link));
  return result;
}

long ComShellLinks::CreateInternetShortcut(std::unique_ptr<InternetShortcutObject>& object) {
  ComPtr<IUniformResourceLocatorW> shortcut;
  const HRESULT result =
      CreateFromMachineRegistration(CLSID_InternetShortcut, IID_IUniformResourceLocatorW, shortcut.PutVoid());
  if (FAILED(result)) return result;
  object = std::make_unique<ComInternetShortcutObject>(std::move(shortcut));
  return result;
}

}  // namespace qf
