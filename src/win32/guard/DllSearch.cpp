#include "win32/guard/DllSearch.h"

#include <windows.h>

namespace qf {

bool LimitDllSearchToSystemFolder() noexcept {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto setDefault = kernel32 == nullptr
                              ? nullptr
                              : reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                                    GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) return true;
  SetDllDirectoryW(L"");
  return false;
}

}  // namespace qf
