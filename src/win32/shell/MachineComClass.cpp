#include "win32/shell/MachineComClass.h"

#include <objbase.h>

#include <string>

#include "win32/ComPtr.h"

namespace qf {

namespace {

// A string value of the class's HKLM key (unexpanded); empty when there is none.
std::wstring MachineValue(const std::wstring& key, const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  const LONG status =
      RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, value, &size);
  return status == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

// Whether an object of this threading model may be made and used right here, as COM would make it
// in this apartment itself rather than in another one behind a proxy.
bool FitsThisApartment(const std::wstring& model) {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;
  const bool singleThreaded = type == APTTYPE_STA || type == APTTYPE_MAINSTA;
  if (_wcsicmp(model.c_str(), L"Both") == 0) return true;
  if (_wcsicmp(model.c_str(), L"Apartment") == 0) return singleThreaded;
  if (_wcsicmp(model.c_str(), L"Free") == 0) return type == APTTYPE_MTA;
  return type == APTTYPE_MAINSTA;  // none named: the main apartment only
}

}  // namespace

HRESULT CreateFromMachineRegistration(REFCLSID clsid, REFIID iid, void** object) {
  *object = nullptr;
  wchar_t guid[40] = {};
  if (StringFromGUID2(clsid, guid, 40) == 0) return E_INVALIDARG;
  const std::wstring key = std::wstring(L"Software\\Classes\\CLSID\\") + guid + L"\\InprocServer32";
  std::wstring server = MachineValue(key, nullptr);
  if (!server.empty() && server.front() == L'"') server = server.substr(1, server.find(L'"', 1) - 1);
  const std::wstring name = server.substr(server.find_last_of(L"\\/") + 1);
  if (name.empty() || name.find(L':') != std::wstring::npos) return REGDB_E_CLASSNOTREG;
  if (!FitsThisApartment(MachineValue(key, L"ThreadingModel"))) return RPC_E_WRONG_THREAD;

  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(GetLastError());
  const std::wstring path = std::wstring(system) + L"\\" + name;
  // Its own dependencies from its folder and the system folder only.
  HMODULE module =
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {  // a system without those flags
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  ComPtr<IClassFactory> factory;
  HRESULT result = getClassObject(clsid, IID_IClassFactory, factory.PutVoid());
  if (SUCCEEDED(result)) result = factory->CreateInstance(nullptr, iid, object);
  return result;
}

}  // namespace qf
