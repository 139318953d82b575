#include "win32/window/OleaccCalls.h"

namespace qf {

namespace {

using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

// Loaded once for the process's life, from the system folder only.
HMODULE Oleacc() {
  static const HMODULE module = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

template <class Function>
Function Lookup(const char* name) {
  const HMODULE module = Oleacc();
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

HRESULT CreateStdAccessible(HWND window, LONG objectId, REFIID iid, void** object) {
  static const auto create = Lookup<CreateStdAccessibleObjectFn>("CreateStdAccessibleObject");
  if (!create) return E_NOTIMPL;
  return create(window, objectId, iid, object);
}

LRESULT AccessibleResult(REFIID iid, WPARAM flags, IUnknown* object) {
  static const auto result = Lookup<LresultFromObjectFn>("LresultFromObject");
  return result ? result(iid, flags, object) : 0;
}

}  // namespace qf
