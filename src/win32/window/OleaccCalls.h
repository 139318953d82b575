#pragma once
// The two calls of oleacc.dll that the window's accessible object needs, loaded when first used and
// only from the system folder. oleacc is no KnownDLL: imported statically it would be looked for in
// the installer's folder first, before the entry point could limit the search.

#include <oleacc.h>
#include <windows.h>

namespace qf {

// CreateStdAccessibleObject; E_NOTIMPL when oleacc cannot be had.
HRESULT CreateStdAccessible(HWND window, LONG objectId, REFIID iid, void** object);
// LresultFromObject; 0 (no object: the system answers instead) when oleacc cannot be had.
LRESULT AccessibleResult(REFIID iid, WPARAM flags, IUnknown* object);

}  // namespace qf
